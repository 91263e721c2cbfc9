#pragma once
// The version of the program that the application store offers, and the
// comparison of version texts.
//
// The look-up never holds up the caller: it answers later, on the main
// thread, within a bounded time, and "1.0.0" whenever the store gives no
// version (no connection, an error status, a reply that is not JSON or has
// no result, no answer within the time). The usage tab and the about page
// act on the answer when it arrives:
//
//     GetVersion::getCurrenVersion([](const QString &store) {
//         const bool newer = GetVersion::isNewerVersion(store, NSStringAddition::getMyVersion());
//         ...
//     }, this);
#include "platform/Text.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class GetVersion
{
public:
    using AnswerBlock = std::function<void(const QString &version)>;

    // How long the look-up may take before it answers "1.0.0".
    static constexpr qint64 timeoutMs = 10000;
    // The answer when the store gives none.
    static QString unknownVersion() { return QStringLiteral("1.0.0"); }

    // GETs the store's look-up address (tide::Settings::storeLookupUrl())
    // once, following no redirect (a 3xx reply answers "1.0.0"), and answers
    // once with the "version" of the first of its "results". The
    // answer never runs before this returns; it is dropped when a context
    // object is given and is gone by then. The time limit runs on
    // tide::Scheduler.
    static void getCurrenVersion(AnswerBlock answer, QObject *context = nullptr, qint64 timeout = timeoutMs);

    // The version a look-up reply gives: the "version" text of the first
    // element of "results", or "1.0.0".
    static QString versionOfReply(const QByteArray &body);

    // Compares two version texts by their numeric components, left to right:
    // "1.10" is newer than "1.9", "1.0" equals "1.0.0" (a missing component
    // counts as 0), "2" is newer than "1.99.99". A component counts by its
    // leading digits ("3b" as 3, "beta" as 0), of any length; an absent or
    // empty text is "0". Negative when a is older, 0 when both are the same
    // version, positive when a is newer.
    static int compareVersions(const tide::Text &a, const tide::Text &b);
    // Whether candidate is a newer version than current.
    static bool isNewerVersion(const tide::Text &candidate, const tide::Text &current);
};
