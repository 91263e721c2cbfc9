/*
 * Defines the service log category; debug messages stay off by default.
 */
#include "service/LogCategories.h"

Q_LOGGING_CATEGORY(lcService, "tide.service", QtInfoMsg)
