/*
 * Defines the four logging categories declared in LogCategories.h, each printing info and above by
 * default.
 */
#include "app/LogCategories.h"

Q_LOGGING_CATEGORY(lcAppPush, "tide.app.push", QtInfoMsg)
Q_LOGGING_CATEGORY(lcReminders, "tide.reminders", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSettings, "tide.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(lcShell, "tide.shell", QtInfoMsg)
