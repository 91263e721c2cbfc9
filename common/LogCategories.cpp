/*
 * Both categories print info and above by default; debug output needs a logging rule.
 */
#include "common/LogCategories.h"

Q_LOGGING_CATEGORY(lcText, "tide.text", QtInfoMsg)
Q_LOGGING_CATEGORY(lcViews, "tide.views", QtInfoMsg)
