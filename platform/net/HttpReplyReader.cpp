#include "platform/net/HttpReplyReader.h"

#include "platform/net/HttpSyntax.h"

#include <QScopeGuard>

#include <algorithm>

namespace tide {

namespace {

// The comma-separated elements of every header of a name, trimmed and in
// lower case.
QList<QByteArray> listValues(const HttpHeaders &headers, QByteArrayView name)
{
    QList<QByteArray> values;
    for (const auto &[key, value] : headers) {
        if (!http::sameName(key, name))
            continue;
        for (const QByteArray &part : value.split(','))
            if (const QByteArray element = part.trimmed().toLower(); !element.isEmpty())
                values.append(element);
    }
    return values;
}

// A whole number of digits of the base only (10 or 16); -1 when it is not
// one, or too long to be a length.
qint64 digitsValue(QByteArrayView text, int base)
{
    if (text.isEmpty() || text.size() > 15)
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        int digit = 16;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit >= base)
            return -1;
        value = value * base + digit;
    }
    return value;
}

constexpr QByteArrayView kHttpPrefix = "HTTP/";

} // namespace

HttpReplyReader::HttpReplyReader(bool headRequest)
    : HttpReplyReader(headRequest, Limits())
{
}

HttpReplyReader::HttpReplyReader(bool headRequest, const Limits &limits)
    : m_headRequest(headRequest)
    , m_limits(limits)
{
}

HttpReplyReader::State HttpReplyReader::feed(QByteArrayView bytes)
{
    if (m_state != State::Reading || bytes.isEmpty())
        return m_state;
    m_anyByte = true;
    m_in.append(bytes.data(), bytes.size());
    consume();
    if (m_state != State::Reading)
        m_in.clear();
    return m_state;
}

HttpReplyReader::State HttpReplyReader::finish(End end)
{
    if (m_state != State::Reading)
        return m_state;
    if (m_stage == Stage::Body && m_framing == Framing::UntilClose && end == End::Clean) {
        succeed();
        return m_state;
    }
    m_in.clear();
    const bool reset = end == End::Reset;
    if (!m_anyByte) {
        fail(HttpError::Kind::ClosedWithoutReply,
             reset ? QStringLiteral("the connection was reset before a reply")
                   : QStringLiteral("the connection closed before a reply"));
    } else {
        fail(HttpError::Kind::ClosedDuringReply,
             reset ? QStringLiteral("the connection was reset during the reply")
                   : QStringLiteral("the connection closed during the reply"));
    }
    return m_state;
}

void HttpReplyReader::consume()
{
    while (m_state == State::Reading && m_stage == Stage::Head) {
        if (!readHead())
            return;
    }
    if (m_state == State::Reading && m_stage == Stage::Body)
        readBody();
}

void HttpReplyReader::badReply(const char *why)
{
    fail(HttpError::Kind::BadReply, QStringLiteral("reply not readable: %1").arg(QLatin1String(why)));
}

// Reads one head (status line and headers) once it is all there. True when
// it moved on: to the body, or to the next head after an interim reply.
//
// Each failure is decided by the bytes alone, at the first byte that makes
// it certain, so that it is the same however the bytes arrived: a head that
// does not start as HTTP does is told by its first five bytes, one over the
// limit by the byte past it.
bool HttpReplyReader::readHead()
{
    // Blank lines before a status line are skipped, and count.
    qsizetype blank = 0;
    while (blank < m_in.size() && (m_in.at(blank) == '\r' || m_in.at(blank) == '\n'))
        ++blank;
    if (blank > 0) {
        m_in.remove(0, blank);
        m_scanned = 0;
        m_headBytes += blank;
        if (m_headBytes > m_limits.headBytes) {
            badReply("headers too long");
            return false;
        }
    }
    if (m_in.isEmpty())
        return false;

    // The head's end: a line feed followed by an empty line. A line feed
    // whose next bytes are not there yet is looked at again next time.
    qsizetype next = -1;
    qsizetype i = m_scanned;
    for (; i < m_in.size(); ++i) {
        if (m_in.at(i) != '\n')
            continue;
        if (i + 1 >= m_in.size())
            break;
        if (m_in.at(i + 1) == '\n') {
            next = i + 2;
            break;
        }
        if (m_in.at(i + 1) == '\r') {
            if (i + 2 >= m_in.size())
                break;
            if (m_in.at(i + 2) == '\n') {
                next = i + 3;
                break;
            }
        }
    }
    m_scanned = i;

    const qsizetype held = next >= 0 ? next : m_in.size();
    const qint64 budget = m_limits.headBytes - m_headBytes;
    qsizetype notHttpAt = -1;
    for (qsizetype k = 0; k < std::min<qsizetype>(held, kHttpPrefix.size()); ++k) {
        if (m_in.at(k) != kHttpPrefix.at(k)) {
            notHttpAt = k + 1;
            break;
        }
    }
    const qint64 tooLongAt = held > budget ? budget + 1 : -1;
    if (notHttpAt >= 0 && (tooLongAt < 0 || notHttpAt <= tooLongAt)) {
        badReply("not HTTP");
        return false;
    }
    if (tooLongAt >= 0) {
        badReply("headers too long");
        return false;
    }
    if (next < 0)
        return false;

    const QList<QByteArray> lines = m_in.left(next).trimmed().split('\n');
    m_in.remove(0, next);
    m_scanned = 0;
    m_headBytes += next;

    HttpResponse response;
    const QByteArray statusLine = lines.first().trimmed();
    if (!statusLine.startsWith("HTTP/1.") || statusLine.size() < 12 || statusLine.at(8) != ' ') {
        badReply("not an HTTP/1 status line");
        return false;
    }
    const qint64 status = digitsValue(QByteArrayView(statusLine).sliced(9, 3), 10);
    if (status < 100 || status > 999 || (statusLine.size() > 12 && statusLine.at(12) != ' ')) {
        badReply("no status code");
        return false;
    }
    response.status = int(status);
    response.reason = statusLine.mid(13).trimmed();
    for (qsizetype l = 1; l < lines.size(); ++l) {
        QByteArray line = lines.at(l);
        if (line.endsWith('\r'))
            line.chop(1);
        if ((line.startsWith(' ') || line.startsWith('\t')) && !response.headers.isEmpty()) {
            // A folded line goes on the value before it, after one space.
            if (const QByteArray more = line.trimmed(); !more.isEmpty()) {
                QByteArray &value = response.headers.last().second;
                value = value.isEmpty() ? more : value + ' ' + more;
            }
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !http::isToken(QByteArrayView(line).first(colon))) {
            badReply("a header line without a name");
            return false;
        }
        response.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }

    if (response.status < 200) {
        if (response.status == 101) {
            badReply("a protocol switch");
            return false;
        }
        return true; // an interim reply: the real one follows
    }
    m_response = std::move(response);

    for (const QByteArray &coding : listValues(m_response.headers, "Content-Encoding")) {
        if (coding != "identity") {
            badReply("a compressed body");
            return false;
        }
    }
    if (m_headRequest || m_response.status == 204 || m_response.status == 304) {
        m_framing = Framing::None;
    } else if (const QList<QByteArray> codings = listValues(m_response.headers, "Transfer-Encoding");
               !codings.isEmpty()) {
        // Chunks are the one coding read; anything else would hand the coded
        // bytes on as the body.
        if (codings != QList<QByteArray>{"chunked"}) {
            badReply("a transfer coding other than chunked");
            return false;
        }
        m_framing = Framing::Chunked;
        m_chunk = Chunk::Size;
    } else if (m_response.hasHeader("Content-Length")) {
        qint64 length = -1;
        for (const QByteArray &value : listValues(m_response.headers, "Content-Length")) {
            const qint64 v = digitsValue(value, 10);
            if (v < 0 || (length >= 0 && v != length)) {
                badReply("a broken Content-Length");
                return false;
            }
            length = v;
        }
        if (length < 0 || length > m_limits.bodyBytes) {
            badReply("a broken or too long Content-Length");
            return false;
        }
        m_framing = Framing::Length;
        m_remaining = length;
        // Room for the whole body at once (only what arrives is ever touched),
        // so that a large body is not copied again and again as it grows.
        m_response.body.reserve(qsizetype(length));
    } else {
        m_framing = Framing::UntilClose;
    }
    m_stage = Stage::Body;
    return true;
}

bool HttpReplyReader::takeBody(qint64 count)
{
    if (m_response.body.size() + count > m_limits.bodyBytes) {
        badReply("a body too long");
        return false;
    }
    m_response.body.append(m_in.constData(), count);
    m_in.remove(0, count);
    return true;
}

void HttpReplyReader::readBody()
{
    switch (m_framing) {
    case Framing::None:
        succeed();
        return;
    case Framing::UntilClose:
        takeBody(m_in.size());
        return;
    case Framing::Length: {
        const qint64 count = std::min<qint64>(m_remaining, m_in.size());
        if (count > 0 && !takeBody(count))
            return;
        m_remaining -= count;
        if (m_remaining == 0)
            succeed();
        return;
    }
    case Framing::Chunked:
        readChunks();
        return;
    }
}

void HttpReplyReader::readChunks()
{
    // Whole lines and chunks are taken from the front as they are complete.
    qsizetype at = 0;
    const auto rest = [&] { return m_in.size() - at; };
    const auto drop = qScopeGuard([&] { m_in.remove(0, at); });
    while (m_state == State::Reading) {
        switch (m_chunk) {
        case Chunk::Size: {
            const qsizetype eol = m_in.indexOf('\n', at);
            const qsizetype length = eol < 0 ? rest() : eol - at;
            if (length > m_limits.chunkLineBytes) {
                badReply("a chunk size line too long");
                return;
            }
            if (eol < 0)
                return;
            QByteArrayView line = QByteArrayView(m_in).sliced(at, length);
            at = eol + 1;
            if (const qsizetype semicolon = line.indexOf(';'); semicolon >= 0)
                line = line.first(semicolon);
            const qint64 size = digitsValue(line.trimmed(), 16);
            if (size < 0) {
                badReply("a broken chunk size");
                return;
            }
            if (size == 0) {
                m_chunk = Chunk::Trailers;
            } else if (m_response.body.size() + size > m_limits.bodyBytes) {
                badReply("a body too long");
                return;
            } else {
                m_chunk = Chunk::Data;
                m_remaining = size;
            }
            break;
        }
        case Chunk::Data: {
            const qint64 count = std::min<qint64>(m_remaining, rest());
            if (count == 0)
                return;
            m_response.body.append(m_in.constData() + at, count);
            at += count;
            m_remaining -= count;
            if (m_remaining == 0)
                m_chunk = Chunk::DataEnd;
            break;
        }
        case Chunk::DataEnd:
            if (rest() == 0)
                return;
            if (m_in.at(at) == '\n') {
                at += 1;
            } else if (m_in.at(at) != '\r') {
                badReply("a chunk without its line end");
                return;
            } else if (rest() < 2) {
                return;
            } else if (m_in.at(at + 1) == '\n') {
                at += 2;
            } else {
                badReply("a chunk without its line end");
                return;
            }
            m_chunk = Chunk::Size;
            break;
        case Chunk::Trailers: {
            // Read to their end and dropped; together no longer than a head.
            const qsizetype eol = m_in.indexOf('\n', at);
            const qint64 length = eol < 0 ? rest() : eol - at + 1;
            if (m_trailerBytes + length > m_limits.headBytes) {
                badReply("trailers too long");
                return;
            }
            if (eol < 0)
                return;
            m_trailerBytes += length;
            const bool last = QByteArrayView(m_in).sliced(at, eol - at).trimmed().isEmpty();
            at = eol + 1;
            if (last) {
                succeed();
                return;
            }
            break;
        }
        }
    }
}

void HttpReplyReader::succeed()
{
    m_state = State::Done;
}

void HttpReplyReader::fail(HttpError::Kind kind, const QString &detail)
{
    m_state = State::Failed;
    m_error = HttpError{kind, detail};
}

QByteArray HttpResponse::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers)
        if (http::sameName(key, name))
            return value;
    return {};
}

bool HttpResponse::hasHeader(QByteArrayView name) const
{
    for (const auto &[key, value] : headers)
        if (http::sameName(key, name))
            return true;
    return false;
}

} // namespace tide
