#pragma once
// The logging category of the site-navigation pages, the browsers and the
// scanner screen, declared here once and defined in LogCategories.cpp with the
// least level it prints by default (see platform/LogCategories.h). What the
// user visits, types or scans is written at debug level only, which prints
// only when asked for:
//   QT_LOGGING_RULES="tide.*.debug=true"
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcWeb) // tide.web
