#pragma once
// The logging categories of the platform kit, each declared here once and
// defined in LogCategories.cpp with the least level it prints by default:
// information for most, warnings only for those that would speak for every
// picture or connection. Debug lines, the only ones that may carry
// addresses or texts the user typed or received, print only when asked for:
//   QT_LOGGING_RULES="tide.*.debug=true"
// Each layer of the program has a header like this one.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAnalytics)   // tide.analytics
Q_DECLARE_LOGGING_CATEGORY(lcApp)         // tide.app
Q_DECLARE_LOGGING_CATEGORY(lcBrowser)     // tide.browser
Q_DECLARE_LOGGING_CATEGORY(lcConfig)      // tide.config: the settings file
Q_DECLARE_LOGGING_CATEGORY(lcCredentials) // tide.credentials
Q_DECLARE_LOGGING_CATEGORY(lcDevice)      // tide.device
Q_DECLARE_LOGGING_CATEGORY(lcDisk)        // tide.disk: the sandbox and its stores
Q_DECLARE_LOGGING_CATEGORY(lcImageLoader) // tide.imageloader, warnings
Q_DECLARE_LOGGING_CATEGORY(lcImages)      // tide.images, warnings
Q_DECLARE_LOGGING_CATEGORY(lcLibraries)   // tide.libraries: those loaded when first used
Q_DECLARE_LOGGING_CATEGORY(lcLocal)       // tide.localnotification
Q_DECLARE_LOGGING_CATEGORY(lcLocalSocket) // tide.localsocket, warnings
Q_DECLARE_LOGGING_CATEGORY(lcNet)         // tide.net: the HTTP client and its look-ups
Q_DECLARE_LOGGING_CATEGORY(lcNotify)      // tide.notify
Q_DECLARE_LOGGING_CATEGORY(lcPlugins)     // tide.plugins
Q_DECLARE_LOGGING_CATEGORY(lcPush)        // tide.push
Q_DECLARE_LOGGING_CATEGORY(lcShare)       // tide.share
Q_DECLARE_LOGGING_CATEGORY(lcSms)         // tide.sms
