/*
 * Defines the usage logging category; debug messages are off unless enabled.
 */
#include "usage/LogCategories.h"

Q_LOGGING_CATEGORY(lcUsage, "tide.usage", QtInfoMsg)
