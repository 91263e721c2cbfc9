/*
 * Records usage analytics as JSON lines appended to a file under the sandbox's data folder, and
 * reads them back. One process-wide KitState holds the app key, report policy, channel, version
 * and the start times of open pages. Each call updates that state and passes a record to write,
 * which stamps it with the time and a kind. endLogPageView pairs with the matching
 * beginLogPageView to work out a duration. entries and events read the file itself, and reset
 * clears only the state in memory, not the file.
 */
#include "platform/services/AnalyticsKit.h"

#include "platform/LogCategories.h"
#include "platform/disk/JsonLines.h"
#include "platform/disk/Sandbox.h"
#include "platform/threads/Clock.h"

#include <QHash>
#include <QLoggingCategory>

namespace tide {

namespace {
struct KitState
{
    QString appKey;
    int reportPolicy = AnalyticsKit::BATCH;
    QString channelId;
    QString version;
    QHash<QString, QDateTime> openPages;
};

KitState &state()
{
    // A function-local static, made on first use; it lives in memory only, so open pages are not
    // kept across a restart.
    static KitState s;
    return s;
}

void write(const QString &kind, QJsonObject fields)
{
    // time and kind are inserted after the caller's fields, so they replace any fields of the same
    // name. A failed write is only logged as a warning and not reported to the caller.
    fields.insert(QStringLiteral("time"), Clock::now().toString(Qt::ISODateWithMs));
    fields.insert(QStringLiteral("kind"), kind);
    const QString file = AnalyticsKit::logFile();
    JsonLines::append(file, fields, [file](bool written, const QString &error) {
        if (!written)
            qCWarning(lcAnalytics).noquote() << "cannot write" << file << error;
    });
}
} // namespace

void AnalyticsKit::startWithAppkey(const QString &appKey, int reportPolicy, const QString &channelId)
{
    state().appKey = appKey;
    state().reportPolicy = reportPolicy;
    state().channelId = channelId;
    write(QStringLiteral("start"), {{QStringLiteral("appKey"), appKey},
                                    {QStringLiteral("reportPolicy"), reportPolicy},
                                    {QStringLiteral("channelId"), channelId}});
}

void AnalyticsKit::setAppVersion(const QString &version)
{
    state().version = version;
    write(QStringLiteral("version"), {{QStringLiteral("version"), version}});
}

void AnalyticsKit::beginLogPageView(const QString &pageName)
{
    // A second begin for the same page before its end replaces the start time, so the duration is
    // measured from the later begin.
    state().openPages.insert(pageName, Clock::now());
    write(QStringLiteral("page_begin"), {{QStringLiteral("page"), pageName}});
}

void AnalyticsKit::endLogPageView(const QString &pageName)
{
    QJsonObject fields{{QStringLiteral("page"), pageName}};
    const auto it = state().openPages.constFind(pageName);
    // An end with no matching begin still writes page_end, only without durationMs. The entry is
    // erased, so a second end also gets none. For example, a begin at 10:00:00.000 and an end at
    // 10:00:02.500 give durationMs 2500.
    if (it != state().openPages.constEnd()) {
        fields.insert(QStringLiteral("durationMs"), double(it.value().msecsTo(Clock::now())));
        state().openPages.erase(it);
    }
    write(QStringLiteral("page_end"), fields);
}

void AnalyticsKit::event(const QString &eventId, const QVariantMap &attributes)
{
    write(QStringLiteral("event"), {{QStringLiteral("id"), eventId},
                                    {QStringLiteral("attributes"), QJsonObject::fromVariantMap(attributes)}});
}

QString AnalyticsKit::logFile()
{
    return Sandbox::dataDir() + QStringLiteral("/Library/Analytics/usage.jsonl");
}

QList<QJsonObject> AnalyticsKit::entries()
{
    return JsonLines::readAll(logFile());
}

QList<QJsonObject> AnalyticsKit::events()
{
    QList<QJsonObject> out;
    for (const QJsonObject &o : entries()) {
        if (o.value(QStringLiteral("kind")).toString() == QLatin1String("event"))
            out << o;
    }
    return out;
}

QString AnalyticsKit::appKey()
{
    return state().appKey;
}

QString AnalyticsKit::appVersion()
{
    return state().version;
}

void AnalyticsKit::reset()
{
    state() = KitState{};
}

} // namespace tide
