#pragma once
// The log of the site-navigation pages, the browsers and the scanner. What
// the user visits, types or scans is written at debug level only, which is
// off unless asked for (QT_LOGGING_RULES="tide.web.debug=true").
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcWeb)
