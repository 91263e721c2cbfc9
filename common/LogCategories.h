#pragma once
// The logging category of the shared helpers, declared here once and defined
// in LogCategories.cpp with the least level it prints by default (see
// platform/LogCategories.h). The pieces taken out of addresses are written
// at debug level only, which prints only when asked for:
//   QT_LOGGING_RULES="tide.*.debug=true"
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcText) // tide.text
