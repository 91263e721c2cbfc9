// What a sender writes to the push inbox. The first byte picks the line
// limit (small ones, so that over-long lines come up), the second how the
// bytes are cut into pieces; the rest is what the sender writes.
//
// Properties:
// - the lines that come out are exactly the sender's lines within the
//   limit, in order, whatever pieces the bytes arrive in; an over-long line
//   never comes out, not even in part;
// - every payload that comes out, written again by the program's own
//   sender, comes out once more as the same payload.
#include "fuzz/FuzzSupport.h"

#include "platform/services/PushService.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tide::fuzz {

namespace {

constexpr char kName[] = "push";

struct Expected
{
    QList<QByteArray> lines;
    int dropped = 0;
};

// The lines as the inbox's rules say, from the whole stream at once.
Expected expectedLines(const QByteArray &stream, qsizetype maxLine)
{
    Expected e;
    const QList<QByteArray> parts = stream.split('\n');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray &line = parts.at(i);
        const bool last = i == parts.size() - 1;
        if (last && line.isEmpty())
            break;
        if (line.size() > maxLine)
            ++e.dropped;
        else
            e.lines.append(line);
    }
    return e;
}

} // namespace

bool pushInboxHolds(const uint8_t *data, size_t size)
{
    if (size < 2)
        return true;
    const qsizetype maxLine = data[0] == 0xff ? PushService::kMaxInboxLine : 1 + data[0] % 64;
    quint32 cut = data[1] * 2654435761u + 1;
    const QByteArray stream(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    PushInboxFramer framer(maxLine);
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < stream.size();) {
        cut = cut * 1103515245u + 12345u;
        const qsizetype piece = std::min<qsizetype>(1 + (cut >> 16) % 17, stream.size() - at);
        lines += framer.feed(QByteArrayView(stream).sliced(at, piece));
        at += piece;
    }
    if (const auto rest = framer.finish())
        lines.append(*rest);

    const Expected expected = expectedLines(stream, maxLine);
    bool ok = true;
    if (lines != expected.lines)
        ok = finding(kName, QStringLiteral("other lines came out than the sender wrote"),
                     QStringLiteral("%1 where %2 were expected (limit %3)")
                                .arg(lines.size())
                                .arg(expected.lines.size())
                                .arg(maxLine));
    if (framer.dropped() != expected.dropped)
        ok = finding(kName, QStringLiteral("the count of dropped lines is wrong"),
                     QStringLiteral("%1 dropped where %2 were over the limit")
                                .arg(framer.dropped())
                                .arg(expected.dropped));

    for (const QByteArray &line : lines) {
        const auto payload = PushService::payloadFromLine(line);
        if (!payload)
            continue;
        // As the program's sender writes it.
        PushInboxFramer again(PushService::kMaxInboxLine);
        const QList<QByteArray> resent =
            again.feed(QJsonDocument(QJsonObject::fromVariantMap(*payload)).toJson(QJsonDocument::Compact) + '\n');
        const auto back = resent.size() == 1 && !again.finish() ? PushService::payloadFromLine(resent.first())
                                                                 : std::nullopt;
        QString where;
        if (!back || !sameValue(*payload, *back, &where)) {
            ok = finding(kName, QStringLiteral("a payload sent again comes out otherwise"), where);
            break;
        }
    }
    return ok;
}

} // namespace tide::fuzz
