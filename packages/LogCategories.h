#pragma once
// The logging category of the packages tab's screens, declared here once and
// defined in LogCategories.cpp with the least level it prints by default (see
// platform/LogCategories.h). Debug lines print only when asked for:
//   QT_LOGGING_RULES="tide.*.debug=true"
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPackages) // tide.packages
