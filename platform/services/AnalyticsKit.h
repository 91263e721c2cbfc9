#pragma once
// The usage-analytics kit. Everything it is told is appended to a log in the
// data folder, one JSON object per line, by the writer thread
// (platform/disk/JsonLines.h); nothing leaves the machine. Each line carries
// "time" (local, with its offset) and "kind":
//   "start"      appKey, reportPolicy, channelId
//   "version"    version
//   "page_begin" page
//   "page_end"   page, durationMs (when its begin was seen)
//   "event"      id, attributes (object of texts)
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace tide {

class AnalyticsKit
{
public:
    // Report policies as the kit knows them.
    enum ReportPolicy { REALTIME = 0, BATCH = 1, SEND_INTERVAL = 6 };

    static void startWithAppkey(const QString &appKey, int reportPolicy, const QString &channelId);
    static void setAppVersion(const QString &version);
    static void beginLogPageView(const QString &pageName);
    static void endLogPageView(const QString &pageName);
    // A counted event with its attributes, written as given.
    static void event(const QString &eventId, const QVariantMap &attributes);

    // The log file of the current data folder, and its lines read back.
    static QString logFile();
    static QList<QJsonObject> entries();
    // Only the "event" lines.
    static QList<QJsonObject> events();

    // The last start's values (empty before a start).
    static QString appKey();
    static QString appVersion();

    // Tests: forgets the start and the open page views (the file stays).
    static void reset();
};

} // namespace tide
