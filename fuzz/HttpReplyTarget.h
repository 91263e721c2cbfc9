#pragma once
// The HTTP client's reply reader as one function over arbitrary bytes, for
// the fuzzer and for the replay of its seeds in the ordinary tests: the
// reply's bytes arrive cut at the points the input chooses, as a server's
// writes reach the client.
//
// The input: a byte of flags (1: the request was a HEAD; 2: the connection
// ends by a reset, not cleanly), a byte n and n bytes of piece sizes (used
// in turn; 0 counts as 1), then the reply's bytes. The reader runs with
// small limits, so that inputs reach them.
//
// Returns false when a property that must hold for every input does not:
// - fed in those pieces, one byte at a time, or whole, the reader comes to
//   the same outcome (the reply, or the failure and its words);
// - it never holds back more than a head's worth and the last piece, and
//   holds nothing once it is done;
// - a whole reply has a final status, its heads within their limit, its
//   body within its limit, and a body read by its length has that length;
// - a whole reply written out again with a length reads back the same.
// Crashes, leaks and undefined behaviour are the sanitizers' to find.
#include "platform/net/HttpReplyReader.h"

#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace tide::fuzz {

struct HttpReplyOutcome
{
    HttpReplyReader::State state = HttpReplyReader::State::Reading;
    HttpResponse response;
    HttpError error;
    qint64 headBytes = 0;
    qsizetype mostHeld = 0; // beyond the piece just fed
    qsizetype heldAtEnd = 0;

    bool sameAs(const HttpReplyOutcome &o) const
    {
        if (state != o.state)
            return false;
        if (state == HttpReplyReader::State::Failed)
            return error.kind == o.error.kind && error.detail == o.error.detail;
        return response.status == o.response.status && response.reason == o.response.reason
            && response.headers == o.response.headers && response.body == o.response.body;
    }
};

inline HttpReplyReader::Limits httpReplyFuzzLimits()
{
    HttpReplyReader::Limits limits;
    limits.headBytes = 512;
    limits.bodyBytes = 2048;
    limits.chunkLineBytes = 24;
    return limits;
}

// Feeds the reply in pieces of the sizes given in turn (none: whole).
inline HttpReplyOutcome readHttpReply(QByteArrayView reply, const QList<int> &pieces, bool head, bool reset,
                                      const HttpReplyReader::Limits &limits)
{
    HttpReplyReader reader(head, limits);
    HttpReplyOutcome outcome;
    qsizetype at = 0;
    for (qsizetype turn = 0; at < reply.size(); ++turn) {
        const qsizetype size =
            pieces.isEmpty() ? reply.size() : std::min<qsizetype>(pieces.at(turn % pieces.size()), reply.size() - at);
        reader.feed(reply.sliced(at, size));
        at += size;
        outcome.mostHeld = std::max(outcome.mostHeld, reader.buffered() - size);
    }
    outcome.state = reader.finish(reset ? HttpReplyReader::End::Reset : HttpReplyReader::End::Clean);
    outcome.response = reader.response();
    outcome.error = reader.error();
    outcome.headBytes = reader.headBytes();
    outcome.heldAtEnd = reader.buffered();
    return outcome;
}

inline bool httpReplyFinding(const char *what)
{
    std::fprintf(stderr, "fuzz_httpreply: %s\n", what);
    return false;
}

inline bool httpReplyHolds(const uint8_t *data, size_t size)
{
    if (size < 2)
        return true;
    const bool head = data[0] & 1;
    const bool reset = data[0] & 2;
    const size_t count = data[1];
    if (size < 2 + count)
        return true;
    QList<int> pieces;
    for (size_t i = 0; i < count; ++i)
        pieces.append(std::max<int>(1, data[2 + i]));
    const QByteArrayView reply(reinterpret_cast<const char *>(data) + 2 + count, qsizetype(size - 2 - count));
    const HttpReplyReader::Limits limits = httpReplyFuzzLimits();

    const HttpReplyOutcome whole = readHttpReply(reply, {}, head, reset, limits);
    const HttpReplyOutcome cut = readHttpReply(reply, pieces, head, reset, limits);
    const HttpReplyOutcome bytes = readHttpReply(reply, {1}, head, reset, limits);
    if (whole.state == HttpReplyReader::State::Reading)
        return httpReplyFinding("no outcome after the end");
    if (!cut.sameAs(whole) || !bytes.sameAs(whole))
        return httpReplyFinding("the outcome depends on how the bytes arrived");
    const qsizetype mostHeld = std::max<qsizetype>(limits.headBytes, limits.chunkLineBytes);
    if (cut.mostHeld > mostHeld || bytes.mostHeld > mostHeld)
        return httpReplyFinding("more than a head's worth held back");
    if (whole.heldAtEnd != 0 || cut.heldAtEnd != 0)
        return httpReplyFinding("bytes held after the end");
    if (whole.state != HttpReplyReader::State::Done)
        return true;

    const HttpResponse &r = whole.response;
    if (r.status < 200 || r.status > 999)
        return httpReplyFinding("a whole reply without a final status");
    if (whole.headBytes > limits.headBytes)
        return httpReplyFinding("heads over their limit");
    if (r.body.size() > limits.bodyBytes)
        return httpReplyFinding("a body over its limit");
    if (head && !r.body.isEmpty())
        return httpReplyFinding("a body for a HEAD request");
    if (!head && !r.hasHeader("Transfer-Encoding") && r.status != 204 && r.status != 304) {
        // Every element of every length header gives the same length.
        for (const auto &[name, value] : r.headers) {
            if (qstricmp(name.constData(), "Content-Length") != 0)
                continue;
            for (const QByteArray &element : value.split(',')) {
                if (!element.trimmed().isEmpty() && element.trimmed().toLongLong() != r.body.size())
                    return httpReplyFinding("a body read by its length without that length");
            }
        }
    }

    // Written out again with a length, it reads back the same.
    QByteArray again = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + r.reason + "\r\n";
    HttpHeaders kept;
    for (const auto &[name, value] : r.headers) {
        if (qstricmp(name.constData(), "Content-Length") == 0 || qstricmp(name.constData(), "Transfer-Encoding") == 0)
            continue;
        kept.append({name, value});
        again += name + ": " + value + "\r\n";
    }
    again += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n\r\n" + r.body;
    const HttpReplyOutcome reread = readHttpReply(again, {}, false, false, HttpReplyReader::Limits());
    if (reread.state != HttpReplyReader::State::Done)
        return httpReplyFinding("a whole reply written out again does not read back");
    HttpHeaders expected = kept;
    expected.append({"Content-Length", QByteArray::number(r.body.size())});
    const bool bodyKept =
        r.status == 204 || r.status == 304 ? reread.response.body.isEmpty() : reread.response.body == r.body;
    if (reread.response.status != r.status || reread.response.reason != r.reason || reread.response.headers != expected
        || !bodyKept)
        return httpReplyFinding("a whole reply written out again reads back otherwise");
    return true;
}

} // namespace tide::fuzz
