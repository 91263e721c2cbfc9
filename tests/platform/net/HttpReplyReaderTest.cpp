// The HTTP client's reply reader on its own: the same bytes give the same
// outcome however they are cut, and its limits hold at every cut.
#include "platform/net/HttpReplyReader.h"

#include <gtest/gtest.h>

using tide::HttpError;
using tide::HttpReplyReader;

namespace {

// Records what one read() run ended with, so a reply fed whole can be compared field by field with
// the same reply fed in pieces.
struct Outcome
{
    HttpReplyReader::State state = HttpReplyReader::State::Reading;
    int status = 0;
    QByteArray body;
    HttpError::Kind kind = HttpError::Kind::Other;
    QString detail;
    qsizetype mostHeld = 0; // the most bytes held back after any piece

    // Leaves out mostHeld, because how much is held back depends on the piece size, while
    // everything else must match between a whole read and a cut read.
    bool operator==(const Outcome &o) const
    {
        return state == o.state && status == o.status && body == o.body && kind == o.kind && detail == o.detail;
    }
};

// Feeds the reply in pieces of the given size (0: whole), then the end.
Outcome read(const QByteArray &reply, qsizetype piece, HttpReplyReader::End end = HttpReplyReader::End::Clean)
{
    HttpReplyReader reader;
    Outcome outcome;
    // A piece of 0 feeds the whole reply in one call, and the max with 1 keeps the step positive
    // so that `at` always advances.
    const qsizetype step = piece > 0 ? piece : std::max<qsizetype>(reply.size(), 1);
    // Feeding stops as soon as the reader leaves Reading, so bytes past a finished or failed reply
    // are never fed; "hello and more" with Content-Length 5 stops once "hello" is in.
    for (qsizetype at = 0; at < reply.size() && reader.state() == HttpReplyReader::State::Reading; at += step) {
        // The last slice takes whatever is left: a 10-byte reply in pieces of 3 is fed as 3, 3, 3
        // and then 1.
        reader.feed(QByteArrayView(reply).sliced(at, std::min(step, reply.size() - at)));
        // Sampled after every feed, so a peak held only between two feeds is still seen.
        outcome.mostHeld = std::max(outcome.mostHeld, reader.buffered());
    }
    // finish is called even when feeding already ended in Done or Failed, and the state it returns
    // decides which fields are read.
    outcome.state = reader.finish(end);
    // The response is read only on Done and the error only otherwise, so the unused fields keep
    // their defaults and still compare equal.
    if (outcome.state == HttpReplyReader::State::Done) {
        outcome.status = reader.response().status;
        outcome.body = reader.response().body;
    } else {
        outcome.kind = reader.error().kind;
        outcome.detail = reader.error().detail;
    }
    return outcome;
}

// Builds `count` header lines of the form "X-i: " plus `length` 'v's plus CRLF; lines(1, 3) gives
// "X-0: vvv\r\n", which is 10 bytes.
QByteArray lines(int count, int length)
{
    QByteArray head;
    for (int i = 0; i < count; ++i)
        head += "X-" + QByteArray::number(i) + ": " + QByteArray(length, 'v') + "\r\n";
    return head;
}

} // namespace

TEST(HttpReplyReader, TheOutcomeDoesNotDependOnHowTheBytesArrive)
{
    // The reader's head limit, taken from the client, so these cases follow that limit whatever
    // its value.
    const qint64 limit = tide::HttpClient::maxHeaderBytes;
    const QByteArray big(limit, 'h');
    // In "just within the limit" the head comes to exactly `limit` bytes: a 17-byte status line,
    // plus limit-38 for the X-0 line, plus 19 for Content-Length, plus the 2-byte blank line.
    const struct
    {
        const char *what;
        QByteArray reply;
        bool done;
        const char *detail; // when it fails
    } cases[] = {
        {"by length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello and more", true, ""},
        {"chunked with trailers",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\nT: 1\r\n\r\n", true, ""},
        {"to the close", "HTTP/1.0 200 OK\r\n\r\nthe rest", true, ""},
        {"an interim reply first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n", true, ""},
        {"a head just within the limit",
         "HTTP/1.1 200 OK\r\n" + lines(1, int(limit) - 45) + "Content-Length: 0\r\n\r\n", true, ""},
        {"a head of a megabyte", "HTTP/1.1 200 OK\r\nX: " + QByteArray(1024 * 1024, 'v') + "\r\n\r\n", false,
         "reply not readable: headers too long"},
        {"a head of 20,000 lines", "HTTP/1.1 200 OK\r\n" + lines(20000, 1) + "\r\n", false,
         "reply not readable: headers too long"},
        {"interim heads over the limit together",
         QByteArray("HTTP/1.1 100 Continue\r\n" + lines(1, int(limit) / 2) + "\r\n").repeated(3), false,
         "reply not readable: headers too long"},
        {"blank lines over the limit", QByteArray(limit + 1, '\n') + "HTTP/1.1 200 OK\r\n\r\n", false,
         "reply not readable: headers too long"},
        {"trailers over the limit",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n" + lines(3000, 30) + "\r\n", false,
         "reply not readable: trailers too long"},
        {"one trailer over the limit",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nT: " + big + "\r\n\r\n", false,
         "reply not readable: trailers too long"},
        {"a coding other than chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\ncoded bytes", false,
         "reply not readable: a transfer coding other than chunked"},
        {"chunks inside another coding",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n", false,
         "reply not readable: a transfer coding other than chunked"},
        {"not HTTP", "<html>\r\n\r\n", false, "reply not readable: not HTTP"},
        {"not HTTP, short", "H\n\nHTTP/1.1 200 OK\r\n\r\n", false, "reply not readable: not HTTP"},
        {"a chunk size line too long",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray(2000, '0') + "1\r\nx\r\n0\r\n\r\n", false,
         "reply not readable: a chunk size line too long"},
        {"a chunk without its line end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nxy", false,
         "reply not readable: a chunk without its line end"},
        {"cut in the body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false,
         "the connection closed during the reply"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The one-feed read is the reference that every cut read must match.
        const Outcome whole = read(c.reply, 0);
        // ASSERT stops this case at once on a wrong outcome, and the message shows the failure
        // detail.
        ASSERT_EQ(whole.state == HttpReplyReader::State::Done, c.done) << whole.detail.toStdString();
        if (!c.done) {
            EXPECT_EQ(whole.detail, QString::fromLatin1(c.detail));
        }
        // Pieces of 1, 2 and 3 bytes cut through every line end and token.
        for (const qsizetype piece : {1, 2, 3, 7, 1000, 16 * 1024}) {
            SCOPED_TRACE(piece);
            const Outcome cut = read(c.reply, piece);
            EXPECT_TRUE(cut == whole) << cut.detail.toStdString();
            // However it arrives, no more than a head's worth is held back.
            EXPECT_LE(cut.mostHeld, limit + piece);
        }
    }
}

// A reply without a length ends at the close, so only a clean close completes it, while a reset
// leaves it unfinished.
TEST(HttpReplyReader, ABodyUpToTheCloseIsCutByAReset)
{
    const QByteArray reply = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\npart of";
    const Outcome clean = read(reply, 0, HttpReplyReader::End::Clean);
    ASSERT_EQ(clean.state, HttpReplyReader::State::Done);
    EXPECT_EQ(clean.body, "part of");
    const Outcome reset = read(reply, 0, HttpReplyReader::End::Reset);
    ASSERT_EQ(reset.state, HttpReplyReader::State::Failed);
    EXPECT_EQ(reset.kind, HttpError::Kind::ClosedDuringReply);
    // A reply whose length was whole before the reset is whole.
    EXPECT_EQ(read("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 1, HttpReplyReader::End::Reset).state,
              HttpReplyReader::State::Done);
    // With no bytes at all, a reset yields ClosedWithoutReply rather than ClosedDuringReply.
    EXPECT_EQ(read({}, 0, HttpReplyReader::End::Reset).kind, HttpError::Kind::ClosedWithoutReply);
}
