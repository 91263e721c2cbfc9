/*
 * Defines the store's logging category; debug messages are off unless enabled.
 */
#include "store/LogCategories.h"

Q_LOGGING_CATEGORY(lcStore, "tide.store", QtInfoMsg)
