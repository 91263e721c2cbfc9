#pragma once
// The logging categories of the start-up, the shell, the login and the
// settings, declared here once and defined in LogCategories.cpp with the
// least level each prints by default (see platform/LogCategories.h). Debug
// lines print only when asked for:
//   QT_LOGGING_RULES="tide.*.debug=true"
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAppPush)   // tide.app.push
Q_DECLARE_LOGGING_CATEGORY(lcReminders) // tide.reminders
Q_DECLARE_LOGGING_CATEGORY(lcSettings)  // tide.settings
Q_DECLARE_LOGGING_CATEGORY(lcShell)     // tide.shell
