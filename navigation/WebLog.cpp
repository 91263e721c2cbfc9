/*
 * Defines the tide.web log category; by default only info and above are written.
 */
#include "navigation/WebLog.h"

Q_LOGGING_CATEGORY(lcWeb, "tide.web", QtInfoMsg)
