// The application store's look-up reply. The first byte picks how the store
// answers (mostly 200, sometimes a server error or no connection); the rest
// is the reply's body.
//
// Properties:
// - the look-up asks once, answers exactly once and never before it has
//   returned, with the version the body gives (never a blank one), or
//   "1.0.0" when the store gave no reply;
// - the comparison of version texts is an order: a text equals itself, the
//   comparison of two texts is the reverse of the other way round, and it is
//   transitive, over the answer, "1.0.0" and the body's lines.
#include "fuzz/FuzzSupport.h"

#include "platform/Settings.h"
#include "service/GetVersion.h"

namespace tide::fuzz {

namespace {

constexpr char kName[] = "lookup";

struct LookupState
{
    FuzzSandbox sandbox;
    FakeNetwork network;
};

int sign(int v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

bool isAnOrder(const QList<Text> &versions)
{
    for (const Text &a : versions) {
        if (GetVersion::compareVersions(a, a) != 0)
            return finding(kName, QStringLiteral("a version differs from itself"));
        for (const Text &b : versions) {
            const int ab = sign(GetVersion::compareVersions(a, b));
            if (ab != -sign(GetVersion::compareVersions(b, a)))
                return finding(kName, QStringLiteral("comparing two versions both ways disagrees"));
            if (GetVersion::isNewerVersion(a, b) != (ab > 0))
                return finding(kName, QStringLiteral("\"newer\" disagrees with the comparison"));
            for (const Text &c : versions) {
                if (ab <= 0 && GetVersion::compareVersions(b, c) <= 0 && GetVersion::compareVersions(a, c) > 0)
                    return finding(kName, QStringLiteral("the version comparison is not transitive"));
            }
        }
    }
    return true;
}

} // namespace

bool storeLookupHolds(const uint8_t *data, size_t size)
{
    if (size < 1)
        return true;
    static LookupState state;
    state.sandbox.enter();
    state.network.enter();
    Settings::instance().reset();

    CannedReply reply;
    reply.contentType = "text/javascript; charset=utf-8";
    reply.body = QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const int mode = data[0] % 8;
    if (mode == 6)
        reply.status = 503;
    reply.connectionRefused = mode == 7;
    const bool answered = mode < 6;
    state.network.answerWith(reply);
    state.network.clear();

    const QString fromBody = GetVersion::versionOfReply(reply.body);
    bool ok = true;
    if (fromBody.trimmed().isEmpty())
        ok = finding(kName, QStringLiteral("the version of a reply is blank"));

    QList<QString> answers;
    bool returned = false;
    bool early = false;
    GetVersion::getCurrenVersion([&](const QString &version) {
        early = early || !returned;
        answers.append(version);
    });
    returned = true;
    settle([&] { return !answers.isEmpty() && state.network.pending() == 0; });

    if (early)
        ok = finding(kName, QStringLiteral("the look-up answered before it returned"));
    if (state.network.sent().size() != 1)
        ok = finding(kName, QStringLiteral("the look-up did not ask once"),
                     QString::number(state.network.sent().size()));
    else if (state.network.sent().first().url != Settings::instance().storeLookupUrl())
        ok = finding(kName, QStringLiteral("the look-up asked another address"));
    if (answers.size() != 1)
        return finding(kName, QStringLiteral("the look-up did not answer once"),
                       QString::number(answers.size()));
    const QString expected = answered ? fromBody : GetVersion::unknownVersion();
    if (answers.first() != expected)
        ok = finding(kName, QStringLiteral("the look-up answered another version"),
                     QStringLiteral("\"%1\" for \"%2\"").arg(answers.first(), expected));

    QList<Text> versions = {answers.first(), GetVersion::unknownVersion(), std::nullopt, QString()};
    for (const QByteArray &line : reply.body.split('\n').mid(0, 4))
        versions.append(QString::fromUtf8(line));
    return isAnOrder(versions) && ok;
}

} // namespace tide::fuzz
