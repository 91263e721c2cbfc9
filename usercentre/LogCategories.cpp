#include "usercentre/LogCategories.h"

Q_LOGGING_CATEGORY(lcMe, "tide.usercentre", QtInfoMsg)
