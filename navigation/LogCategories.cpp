/*
 * Defines tide.web; by default, info and above print.
 */
#include "navigation/LogCategories.h"

Q_LOGGING_CATEGORY(lcWeb, "tide.web", QtInfoMsg)
