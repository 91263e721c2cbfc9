/*
 * Defines the packages logging category; below info, lines print only when enabled.
 */
#include "packages/LogCategories.h"

Q_LOGGING_CATEGORY(lcPackages, "tide.packages", QtInfoMsg)
