#pragma once
// The logging categories of the shared helpers and views, declared here once
// and defined in LogCategories.cpp with the least level each prints by
// default (see platform/LogCategories.h). The pieces taken out of addresses,
// and the views' measures, are written at debug level only, which prints
// only when asked for:
//   QT_LOGGING_RULES="tide.*.debug=true"
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcText)  // tide.text
Q_DECLARE_LOGGING_CATEGORY(lcViews) // tide.views
