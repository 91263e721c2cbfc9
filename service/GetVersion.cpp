/*
 * Compares version texts component by component and asks the application store which version it
 * offers. Each text is cut at dots, and each part is reduced to its leading digits without leading
 * zeros. Parts are compared by digit count and then by character order, so no part is ever
 * converted to a number and long parts cannot overflow. The look-up sends one HTTP request. Its
 * reply handler, its error handler and a timer share one Pending record: whichever runs first
 * answers, and the others find the answer already given.
 */
#include "service/GetVersion.h"

#include "platform/Settings.h"
#include "platform/net/HttpClient.h"
#include "platform/threads/Scheduler.h"
#include "service/JsonValue.h"
#include "service/LogCategories.h"

#include <QDebug>
#include <QPointer>
#include <QStringList>
#include <memory>

namespace {

// The digits a component counts by, without leading zeros ("" for 0).
QString componentDigits(QStringView component)
{
    // The part is trimmed first, so " 12" counts as 12. The digit run ends at the first non-digit,
    // and then the zeros in front of it are skipped: "007b" gives "7", while "0" and "beta" both
    // give "".
    component = component.trimmed();
    qsizetype end = 0;
    while (end < component.size() && component.at(end) >= u'0' && component.at(end) <= u'9')
        ++end;
    qsizetype start = 0;
    while (start < end && component.at(start) == u'0')
        ++start;
    return component.mid(start, end - start).toString();
}

QStringList componentsOf(const tide::Text &version)
{
    QStringList components;
    // An absent text has no components, so it compares equal to "0". Empty parts are kept, so
    // "1..2" yields "1", "", "2".
    if (!version)
        return components;
    for (const QStringView part : QStringView(*version).split(u'.'))
        components.append(componentDigits(part));
    return components;
}

} // namespace

int GetVersion::compareVersions(const tide::Text &a, const tide::Text &b)
{
    const QStringList left = componentsOf(a);
    const QStringList right = componentsOf(b);
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const QString x = i < left.size() ? left.at(i) : QString();
        const QString y = i < right.size() ? right.at(i) : QString();
        // With leading zeros stripped, a longer digit run is always the larger number, and runs of
        // equal length order the same way as their characters. For example, "1.10" against "1.9"
        // returns 1 from the lengths 2 and 1. A missing component is "", the same as 0.
        if (x.size() != y.size())
            return x.size() < y.size() ? -1 : 1;
        if (const int order = QString::compare(x, y); order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

bool GetVersion::isNewerVersion(const tide::Text &candidate, const tide::Text &current)
{
    return compareVersions(candidate, current) > 0;
}

QString GetVersion::versionOfReply(const QByteArray &body)
{
    const std::optional<tide::JsonValue> json = tide::JsonValue::parse(QByteArrayView(body));
    const tide::JsonValue *results = json ? json->member(u"results") : nullptr;
    // A body that does not parse, lacks "results", or has an empty "results" answers the fallback.
    if (!results || results->elements().empty())
        return unknownVersion();
    const tide::Text version = results->elements().front().memberText(u"version");
    if (!version || version->trimmed().isEmpty())
        return unknownVersion();
    // The text is returned untrimmed; only a blank one is refused.
    return *version;
}

void GetVersion::getCurrenVersion(AnswerBlock answer, QObject *context, qint64 timeout)
{
    struct Pending
    {
        bool answered = false;
        tide::Scheduler::TaskId timeLimit = 0;
        QPointer<QObject> context;
        // A QPointer is null both when no context was given and when the context was destroyed;
        // this flag tells the two cases apart.
        bool hasContext = false;
        AnswerBlock answer;

        void finish(const QString &version)
        {
            // Guards the single answer, since the reply, the error and the timer may each call
            // finish.
            if (answered)
                return;
            answered = true;
            if (timeLimit)
                tide::Scheduler::instance().cancel(timeLimit);
            if (hasContext && !context)
                return;
            if (answer)
                answer(version);
        }
    };
    auto pending = std::make_shared<Pending>();
    pending->context = context;
    pending->hasContext = context != nullptr;
    pending->answer = std::move(answer);

    // Asked once: no redirect is followed and nothing is sent again.
    tide::HttpRequest request;
    request.url = tide::Settings::instance().storeLookupUrl();
    request.timeoutMs = timeout;
    QPointer<tide::HttpExchange> exchange = tide::HttpClient::send(
        request,
        [pending](const tide::HttpResponse &reply) {
            if (reply.status < 200 || reply.status > 299) {
                qCInfo(lcService).noquote() << "store look-up failed: HTTP" << reply.status;
                pending->finish(unknownVersion());
                return;
            }
            pending->finish(versionOfReply(reply.body));
        },
        [pending](const tide::HttpError &error) {
            qCInfo(lcService).noquote() << "store look-up failed:" << error.detail;
            pending->finish(unknownVersion());
        });
    pending->timeLimit = tide::Scheduler::instance().after(timeout, exchange, [exchange, pending] {
        // Cleared first so that finish does not try to cancel the very task that is now running.
        pending->timeLimit = 0;
        qCInfo(lcService).noquote() << "store look-up: no answer in time";
        if (exchange)
            exchange->abort();
        pending->finish(unknownVersion());
    });
}
