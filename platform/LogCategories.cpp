/*
 * Defines each category that LogCategories.h declares. The third argument is the lowest level the
 * category prints when no logging rule says otherwise.
 */
#include "platform/LogCategories.h"

// With QtInfoMsg, qCDebug on this category prints nothing by default, while qCInfo and higher
// print.
Q_LOGGING_CATEGORY(lcAnalytics, "tide.analytics", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "tide.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBrowser, "tide.browser", QtInfoMsg)
Q_LOGGING_CATEGORY(lcConfig, "tide.config", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCredentials, "tide.credentials", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDevice, "tide.device", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDisk, "tide.disk", QtInfoMsg)
// A line for every picture fetched or decoded.
Q_LOGGING_CATEGORY(lcImageLoader, "tide.imageloader", QtWarningMsg)
Q_LOGGING_CATEGORY(lcImages, "tide.images", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLibraries, "tide.libraries", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLocal, "tide.localnotification", QtInfoMsg)
// A line for every connection to the push inbox.
Q_LOGGING_CATEGORY(lcLocalSocket, "tide.localsocket", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNet, "tide.net", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNotify, "tide.notify", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlugins, "tide.plugins", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPush, "tide.push", QtInfoMsg)
Q_LOGGING_CATEGORY(lcShare, "tide.share", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSms, "tide.sms", QtInfoMsg)
