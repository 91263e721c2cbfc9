#pragma once
// Reads one HTTP/1.1 reply from the bytes of a connection, in whatever
// pieces they arrive, for the program's HTTP client. It knows nothing of
// sockets: the client feeds it what it receives and tells it how the
// connection ended.
//
// The reply: a status line and headers (interim 1xx replies before it are
// skipped), then the body by "Content-Length", by chunks
// ("Transfer-Encoding: chunked", trailers read and dropped), or up to the
// close of the connection. The outcome never depends on how the bytes were
// cut into pieces.
//
// Failures:
// - BadReply: not HTTP, a broken status line, header, length or chunk, a
//   compressed body, a transfer coding other than "chunked", a protocol
//   switch, heads (interim ones included) or trailers over their limit, a
//   body over its limit;
// - ClosedWithoutReply / ClosedDuringReply: the connection ended before any
//   byte / before the reply was whole. A body that runs to the close is whole
//   only when the connection closed cleanly; a reset (or a secure connection
//   that ended without its closing message) cuts it.
// Bytes after a whole reply are ignored.
#include "platform/net/HttpClient.h"

#include <QByteArray>
#include <QByteArrayView>

namespace tide {

class HttpReplyReader
{
public:
    struct Limits
    {
        qint64 headBytes = HttpClient::maxHeaderBytes; // all heads together; the trailers on their own
        qint64 bodyBytes = HttpClient::maxBodyBytes;   // the body without its framing
        qint64 chunkLineBytes = 1024;                  // one chunk-size line without its "\n"
    };
    enum class State { Reading, Done, Failed };
    enum class End { Clean, Reset };

    // headRequest: the request was a HEAD, so the reply has no body.
    explicit HttpReplyReader(bool headRequest = false);
    HttpReplyReader(bool headRequest, const Limits &limits);

    // Takes the next bytes received; the state after them.
    State feed(QByteArrayView bytes);
    // The connection has ended; the final state.
    State finish(End end);

    State state() const { return m_state; }
    // Once Done: the reply, its body without the framing.
    const HttpResponse &response() const { return m_response; }
    // Once Failed: why.
    const HttpError &error() const { return m_error; }
    // Whether any byte has been received.
    bool anyByte() const { return m_anyByte; }
    // Bytes held back waiting for the rest of a line or head.
    qsizetype buffered() const { return m_in.size(); }
    // Bytes the heads took so far (interim ones, blank lines before them
    // and the terminating blank lines included).
    qint64 headBytes() const { return m_headBytes; }

private:
    enum class Stage { Head, Body };
    enum class Framing { None, Length, Chunked, UntilClose };
    enum class Chunk { Size, Data, DataEnd, Trailers };

    void consume();
    bool readHead();
    void readBody();
    void readChunks();
    bool takeBody(qint64 count);
    void succeed();
    void fail(HttpError::Kind kind, const QString &detail);
    void badReply(const char *why);

    bool m_headRequest;
    Limits m_limits;
    State m_state = State::Reading;
    Stage m_stage = Stage::Head;
    Framing m_framing = Framing::None;
    Chunk m_chunk = Chunk::Size;
    QByteArray m_in;
    qsizetype m_scanned = 0; // bytes of m_in searched for the head's end already
    qint64 m_headBytes = 0;
    qint64 m_trailerBytes = 0;
    qint64 m_remaining = 0;
    bool m_anyByte = false;
    HttpResponse m_response;
    HttpError m_error;
};

} // namespace tide
