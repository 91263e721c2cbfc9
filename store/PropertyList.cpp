/*
 * Reads property lists in three formats: XML, binary and the older brace-and-parenthesis text
 * form. It turns each into nested QVariants: maps, lists, strings, integers, reals, booleans,
 * dates and byte arrays. parse looks at the leading bytes to pick a format and hands the whole
 * buffer to one reader class. Each reader walks the input recursively under a shared depth limit
 * and returns no value at the first malformed piece. writeXml builds the XML form back from the
 * same QVariant shapes, so what it writes reads back through parseXml. Characters that XML cannot
 * hold travel in a private processing instruction that the XML reader puts back.
 */
#include "store/PropertyList.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace tide {

namespace {

// Nesting deeper than this is refused (a list of a few dozen short entries
// needs two levels).
constexpr int kMaxDepth = 256;

// Seconds between 1970-01-01 and 2001-01-01, the epoch of binary dates.
constexpr double kReferenceDateOffset = 978307200.0;

// Dates carry milliseconds; their years (counted astronomically: 0 is 1 BC)
// lie within this many years of year 0 in both directions. Every date the
// readers accept falls in it, so every one can be written back.
constexpr int kMaxDateYear = 999999;

// The processing instruction that carries UTF-16 code units an XML document
// cannot hold as text (control characters, U+FFFE, U+FFFF, unpaired
// surrogates), as hexadecimal numbers separated by blanks. Readers that do not
// know it skip it and lose only those characters.
const QLatin1String kCharInstruction("tide-char");

// Binary dates are seconds from 2001-01-01 UTC as a double; the epoch offset moves them onto the
// Unix epoch before the conversion to milliseconds.
QDateTime dateFromReferenceSeconds(double seconds)
{
    // NaN and infinities have no date and come back invalid, which the binary reader treats as
    // malformed.
    if (!std::isfinite(seconds))
        return QDateTime();
    const double ms = (seconds + kReferenceDateOffset) * 1000.0;
    // Milliseconds beyond this magnitude are refused as invalid rather than passed to QDateTime.
    if (std::fabs(ms) > 8.0e15)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(ms)), Qt::UTC);
}

// ---------------------------------------------------------------- XML reading

std::optional<QVariant> integerFromText(const QString &raw)
{
    // Leading and trailing whitespace is allowed; an optional sign is followed by decimal digits,
    // or by hexadecimal digits after "0x". For example, "-0x10" gives -16.
    QString t = raw.trimmed();
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.startsWith(u'-');
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X"))) {
        base = 16;
        t = t.mid(2);
    }
    // A bare sign or a bare "0x" is not a number.
    if (t.isEmpty())
        return std::nullopt;
    // QChar::isDigit also accepts digits from other scripts, so the extra range checks limit both
    // bases to ASCII before toULongLong sees the text.
    for (const QChar c : t) {
        if (base == 10 ? !c.isDigit() || c.unicode() > u'9' : !isxdigit(c.toLatin1()) || c.unicode() > 0x7f)
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong magnitude = t.toULongLong(&ok, base);
    // Fails for magnitudes that do not fit in 64 unsigned bits.
    if (!ok)
        return std::nullopt;
    // The magnitude may be one more than the signed maximum: "-9223372036854775808" gives 2^63,
    // and 0 - 2^63 converts to the signed minimum.
    if (negative) {
        if (magnitude > qulonglong(std::numeric_limits<qlonglong>::max()) + 1)
            return std::nullopt;
        return QVariant(qlonglong(0 - magnitude));
    }
    // Positive values above the signed maximum stay unsigned, so values up to 2^64 - 1 survive a
    // round trip through writeValue.
    if (magnitude > qulonglong(std::numeric_limits<qlonglong>::max()))
        return QVariant(magnitude);
    return QVariant(qlonglong(magnitude));
}

// The astronomical year of a date (year 0 is 1 BC, Qt's year -1).
int astronomicalYear(const QDate &date)
{
    // Qt has no year 0: Qt year -1 (1 BC) gives 0, and -2 gives -1.
    return date.year() > 0 ? date.year() : date.year() + 1;
}

// A date as written: "[-]YYYY-MM-DDTHH:MM:SS[.mmm]Z" in UTC, the year at least
// four digits, the milliseconds only when there are some. Dates in years 1 to
// 9999 on a whole second are in the published form.
std::optional<QString> dateText(const QDateTime &value)
{
    // An invalid QDateTime has no text, so writeValue fails for it.
    if (!value.isValid())
        return std::nullopt;
    const QDateTime utc = value.toUTC();
    const int year = astronomicalYear(utc.date());
    // Years outside the range are refused so that dateFromText, which accepts at most six year
    // digits, can read back everything written.
    if (year > kMaxDateYear || year < -kMaxDateYear)
        return std::nullopt;
    QString text = year < 0 ? QStringLiteral("-") : QString();
    // Pads to four digits but allows more; astronomical year 0 is written "0000", and 12345 is
    // written "12345".
    text += QStringLiteral("%1").arg(qAbs(year), 4, 10, QLatin1Char('0'));
    text += utc.toString(QStringLiteral("-MM-dd'T'HH:mm:ss"));
    // Only a non-zero millisecond part adds a fraction; 5 ms is written ".005".
    if (const int ms = utc.time().msec())
        text += QStringLiteral(".%1").arg(ms, 3, 10, QLatin1Char('0'));
    return text + u'Z';
}

// Reads what dateText writes (a longer fraction is cut to milliseconds);
// other ISO 8601 forms are read as the platform reads them.
std::optional<QDateTime> dateFromText(const QString &raw)
{
    // Matches dateText's own output: an optional minus, 4 to 6 year digits, and a fraction of 1 to
    // 9 digits with a trailing Z. Other text falls back to Qt's ISO parser and is converted to
    // UTC.
    static const QRegularExpression form(QStringLiteral(
        "^(-?)([0-9]{4,6})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(?:\\.([0-9]{1,9}))?Z$"));
    const QString t = raw.trimmed();
    const QRegularExpressionMatch m = form.match(t);
    if (!m.hasMatch()) {
        const QDateTime d = QDateTime::fromString(t, Qt::ISODate);
        if (!d.isValid())
            return std::nullopt;
        return d.toUTC();
    }
    int year = m.captured(2).toInt();
    if (!m.captured(1).isEmpty())
        year = -year;
    // Converts the astronomical year back to Qt's years: "0000" becomes Qt -1 and "-0001" becomes
    // Qt -2.
    const QDate date(year > 0 ? year : year - 1, m.captured(3).toInt(), m.captured(4).toInt());
    // The fraction is padded and cut to three digits: ".5" gives 500 ms, and ".123456" gives 123
    // ms.
    const int ms = m.captured(8).isEmpty() ? 0 : (m.captured(8) + QStringLiteral("00")).left(3).toInt();
    const QTime time(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt(), ms);
    // Out-of-range fields such as month 13 or hour 24 make the date or time invalid, so the value
    // is refused.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

std::optional<QVariant> realFromText(const QString &raw)
{
    // Lower-casing makes the special names case-insensitive; they are checked before the number
    // parse because the C locale does not read them.
    const QString t = raw.trimmed().toLower();
    if (t == QLatin1String("nan"))
        return QVariant(std::numeric_limits<double>::quiet_NaN());
    if (t == QLatin1String("inf") || t == QLatin1String("+inf") || t == QLatin1String("infinity")
        || t == QLatin1String("+infinity"))
        return QVariant(std::numeric_limits<double>::infinity());
    if (t == QLatin1String("-inf") || t == QLatin1String("-infinity"))
        return QVariant(-std::numeric_limits<double>::infinity());
    bool ok = false;
    // The C locale fixes "." as the decimal point whatever the system locale is; any other text
    // fails.
    const double d = QLocale::c().toDouble(t, &ok);
    if (!ok)
        return std::nullopt;
    return QVariant(d);
}

// Reads the XML form with QXmlStreamReader. The root may be wrapped in <plist> or stand alone, and
// each element maps to one QVariant type.
class XmlReader
{
public:
    explicit XmlReader(const QByteArray &bytes)
        : m_r(bytes)
    {
    }

    std::optional<QVariant> document()
    {
        // Skips the XML declaration, the DOCTYPE, comments and whitespace up to the first element.
        while (!m_r.atEnd() && !m_r.isStartElement())
            m_r.readNext();
        if (!m_r.isStartElement())
            return std::nullopt;
        std::optional<QVariant> root;
        if (m_r.name() == QLatin1String("plist")) {
            // A <plist> with no child element gives no value, not an empty one.
            if (!m_r.readNextStartElement())
                return std::nullopt; // an empty list
            root = value(0);
            if (!root)
                return std::nullopt;
            // Anything after the first value inside <plist> is ignored.
            while (m_r.readNextStartElement())
                m_r.skipCurrentElement();
        } else {
            // Without a <plist> wrapper, the first element itself is the root value.
            root = value(0);
            if (!root)
                return std::nullopt;
        }
        // Reading to the end lets the stream reader report well-formedness errors after the root,
        // such as unclosed tags, and these fail the whole document.
        while (!m_r.atEnd())
            m_r.readNext();
        if (m_r.hasError())
            return std::nullopt;
        return root;
    }

private:
    // At a start element: its text, up to its end element. Comments and
    // processing instructions are skipped, except the one that carries
    // characters XML cannot hold; a child element is an error.
    std::optional<QString> text()
    {
        // Text and resolved entity pieces are added in stream order, so characters carried by the
        // processing instruction land in their original positions.
        QString result;
        while (true) {
            switch (m_r.readNext()) {
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference:
                result += m_r.text();
                break;
            case QXmlStreamReader::EndElement:
                return result;
            case QXmlStreamReader::Comment:
                break;
            case QXmlStreamReader::ProcessingInstruction:
                // Processing instructions with other targets are skipped; a malformed one with
                // this target fails the value.
                if (m_r.processingInstructionTarget() == kCharInstruction && !appendCodeUnits(result))
                    return std::nullopt;
                break;
            // Any child element, CDATA-free start of another element or stream error ends the text
            // with a failure.
            default:
                return std::nullopt;
            }
        }
    }

    bool appendCodeUnits(QString &out)
    {
        // The data is a blank-separated list of hexadecimal code units; for example, "1 2" appends
        // U+0001 and U+0002.
        const QStringList units =
            m_r.processingInstructionData().toString().simplified().split(u' ', Qt::SkipEmptyParts);
        for (const QString &unit : units) {
            bool ok = false;
            const uint value = unit.toUInt(&ok, 16);
            // More than four hex digits, or a value above 0xffff, is not one UTF-16 code unit and
            // fails.
            if (!ok || unit.size() > 4 || value > 0xffff)
                return false;
            out.append(QChar(char16_t(value)));
        }
        return true;
    }

    // At a start element: the value it holds; the reader ends on its end
    // element.
    std::optional<QVariant> value(int depth)
    {
        // Depth grows by one per dict or array level, so nesting deeper than kMaxDepth fails
        // instead of exhausting the stack.
        if (depth > kMaxDepth)
            return std::nullopt;
        const QStringView name = m_r.name();
        if (name == QLatin1String("dict")) {
            QVariantMap map;
            // Each entry must be a <key> followed by one value element; a dangling key or any
            // other element fails. A repeated key replaces the earlier value.
            while (m_r.readNextStartElement()) {
                if (m_r.name() != QLatin1String("key"))
                    return std::nullopt;
                const auto key = text();
                if (!key || !m_r.readNextStartElement())
                    return std::nullopt;
                const auto v = value(depth + 1);
                if (!v)
                    return std::nullopt;
                map.insert(*key, *v);
            }
            // readNextStartElement also returns false on a stream error, so the error is checked
            // before the partial map is accepted.
            if (m_r.hasError())
                return std::nullopt;
            return QVariant(map);
        }
        if (name == QLatin1String("array")) {
            QVariantList list;
            while (m_r.readNextStartElement()) {
                const auto v = value(depth + 1);
                if (!v)
                    return std::nullopt;
                list.append(*v);
            }
            if (m_r.hasError())
                return std::nullopt;
            return QVariant(list);
        }
        if (name == QLatin1String("string")) {
            const auto t = text();
            if (!t)
                return std::nullopt;
            return QVariant(*t);
        }
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            const bool b = name == QLatin1String("true");
            const auto t = text();
            // <true/> and <false/> may hold only whitespace.
            if (!t || !t->trimmed().isEmpty())
                return std::nullopt;
            return QVariant(b);
        }
        if (name == QLatin1String("integer")) {
            const auto t = text();
            return t ? integerFromText(*t) : std::nullopt;
        }
        if (name == QLatin1String("real")) {
            const auto t = text();
            return t ? realFromText(*t) : std::nullopt;
        }
        if (name == QLatin1String("date")) {
            const auto t = text();
            if (!t)
                return std::nullopt;
            const auto d = dateFromText(*t);
            if (!d)
                return std::nullopt;
            return QVariant(*d);
        }
        if (name == QLatin1String("data")) {
            const auto t = text();
            if (!t)
                return std::nullopt;
            QByteArray b64;
            // Whitespace, including the line breaks and tabs that writeValue puts in, is dropped
            // before decoding; any other invalid base64 fails.
            for (const QChar c : *t) {
                if (!c.isSpace())
                    b64.append(c.toLatin1());
            }
            auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return std::nullopt;
            return QVariant(*decoded);
        }
        return std::nullopt;
    }

    // Parses the bytes given to the constructor; each reader is used for one document.
    QXmlStreamReader m_r;
};

// ------------------------------------------------------------- binary reading

class BinaryReader
{
public:
    // Keeps a pointer into the caller's buffer without copying, so the buffer must outlive the
    // reader.
    explicit BinaryReader(const QByteArray &bytes)
        : m_d(reinterpret_cast<const quint8 *>(bytes.constData()))
        , m_n(quint64(bytes.size()))
    {
    }

    std::optional<QVariant> document()
    {
        // The smallest file is the 8-byte header plus the 32-byte trailer at the end.
        if (m_n < 8 + 32 || std::memcmp(m_d, "bplist00", 8) != 0)
            return std::nullopt;
        // From the trailer: byte 6 is the offset size, byte 7 the reference size, then three
        // 8-byte big-endian fields for the object count, the top object's index and where the
        // offset table starts.
        const quint8 *trailer = m_d + m_n - 32;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_count = be(trailer + 8, 8);
        const quint64 top = be(trailer + 16, 8);
        m_tableStart = be(trailer + 24, 8);
        // Sizes outside 1 to 8 bytes, an empty object table or a top index past the count are
        // malformed.
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || m_count == 0 || top >= m_count)
            return std::nullopt;
        const quint64 tableEnd = m_n - 32;
        // The offset table must lie between the header and the trailer and hold every entry; for
        // example, 3 objects with 2-byte offsets need 6 bytes before the trailer.
        if (m_tableStart < 8 || m_tableStart > tableEnd || m_count > (tableEnd - m_tableStart) / m_offsetSize)
            return std::nullopt;
        return object(top, 0);
    }

private:
    static quint64 be(const quint8 *p, int size)
    {
        // Big-endian unsigned value of size bytes; callers keep size within 8, so no bits are
        // shifted out.
        quint64 v = 0;
        for (int i = 0; i < size; ++i)
            v = (v << 8) | p[i];
        return v;
    }

    // The bytes [offset, offset + size) lie before the offset table.
    bool inObjects(quint64 offset, quint64 size) const
    {
        // Compared by subtraction rather than offset + size, so a huge size read from the file
        // cannot wrap around and pass.
        return offset >= 8 && offset <= m_tableStart && size <= m_tableStart - offset;
    }

    std::optional<quint64> offsetOf(quint64 index) const
    {
        if (index >= m_count)
            return std::nullopt;
        // The table bounds checked in document() keep every entry for an index below m_count
        // inside the buffer.
        const quint64 at = m_tableStart + index * m_offsetSize;
        const quint64 offset = be(m_d + at, m_offsetSize);
        // The object's marker byte must lie in the object area, so callers may read m_d[offset].
        if (!inObjects(offset, 1))
            return std::nullopt;
        return offset;
    }

    // The element count of a data, string, array or dictionary object whose
    // marker is at offset; *start is set to where its content begins.
    std::optional<quint64> countOf(quint64 offset, quint64 *start) const
    {
        // A low nibble below 15 is the count itself; 15 means an integer object follows with the
        // count. For example, 0x5F 0x10 0x20 gives 32, with content starting three bytes after the
        // marker.
        const quint8 low = m_d[offset] & 0x0f;
        if (low != 0x0f) {
            *start = offset + 1;
            return low;
        }
        if (!inObjects(offset + 1, 1))
            return std::nullopt;
        const quint8 marker = m_d[offset + 1];
        // The following count must be an integer marker with 2^n bytes, n at most 3.
        if ((marker & 0xf0) != 0x10)
            return std::nullopt;
        const int size = 1 << (marker & 0x0f);
        if (size > 8 || !inObjects(offset + 2, quint64(size)))
            return std::nullopt;
        *start = offset + 2 + quint64(size);
        return be(m_d + offset + 2, size);
    }

    std::optional<QVariant> object(quint64 index, int depth)
    {
        // m_decoded counts every object decoded in the document, including shared objects reached
        // again.
        if (depth > kMaxDepth || ++m_decoded > kMaxObjects)
            return std::nullopt;
        const auto off = offsetOf(index);
        if (!off)
            return std::nullopt;
        const quint64 offset = *off;
        const quint8 marker = m_d[offset];
        const quint8 high = marker >> 4;
        const quint8 low = marker & 0x0f;
        switch (high) {
        // Only the false (0x08) and true (0x09) markers are accepted; other single-byte markers
        // fail.
        case 0x0:
            if (marker == 0x08)
                return QVariant(false);
            if (marker == 0x09)
                return QVariant(true);
            return std::nullopt;
        case 0x1: {
            // Integers take 2^low bytes: 1, 2, 4, 8 or 16.
            if (low > 4)
                return std::nullopt;
            const quint64 size = quint64(1) << low;
            if (!inObjects(offset + 1, size))
                return std::nullopt;
            const quint8 *p = m_d + offset + 1;
            if (size == 16) {
                // 128-bit: the high half is the sign extension of values that
                // fit in 64 bits.
                const quint64 hi = be(p, 8);
                const quint64 lo = be(p + 8, 8);
                // A zero high half holds a non-negative value that is kept unsigned above the
                // signed maximum; an all-ones high half with a set top bit of the low half holds a
                // negative one. Every other 128-bit value fails.
                if (hi == 0)
                    return lo > quint64(std::numeric_limits<qlonglong>::max()) ? QVariant(qulonglong(lo))
                                                                               : QVariant(qlonglong(lo));
                if (hi == ~quint64(0) && (lo >> 63))
                    return QVariant(qlonglong(lo));
                return std::nullopt;
            }
            // One, two and four bytes are unsigned; eight bytes are signed.
            return QVariant(qlonglong(be(p, int(size))));
        }
        case 0x2: {
            // Only 4-byte (low 2) and 8-byte (low 3) reals exist.
            if (low != 2 && low != 3)
                return std::nullopt;
            const quint64 size = quint64(1) << low;
            if (!inObjects(offset + 1, size))
                return std::nullopt;
            // The big-endian bytes are first assembled into an integer and then copied bit for bit
            // into the float type, so the result does not depend on the host's byte order.
            const quint64 bits = be(m_d + offset + 1, int(size));
            if (size == 4) {
                float f;
                const quint32 b32 = quint32(bits);
                std::memcpy(&f, &b32, 4);
                return QVariant(double(f));
            }
            double d;
            std::memcpy(&d, &bits, 8);
            return QVariant(d);
        }
        case 0x3: {
            // Dates are exactly marker 0x33 followed by an 8-byte double.
            if (marker != 0x33 || !inObjects(offset + 1, 8))
                return std::nullopt;
            const quint64 bits = be(m_d + offset + 1, 8);
            double seconds;
            std::memcpy(&seconds, &bits, 8);
            const QDateTime d = dateFromReferenceSeconds(seconds);
            if (!d.isValid())
                return std::nullopt;
            return QVariant(d);
        }
        case 0x4: {
            quint64 start = 0;
            const auto count = countOf(offset, &start);
            if (!count || !inObjects(start, *count))
                return std::nullopt;
            // Data objects copy count bytes as they are.
            return QVariant(QByteArray(reinterpret_cast<const char *>(m_d + start), qsizetype(*count)));
        }
        case 0x5: {
            quint64 start = 0;
            const auto count = countOf(offset, &start);
            if (!count || !inObjects(start, *count))
                return std::nullopt;
            // ASCII strings are read byte for byte as Latin-1.
            return QVariant(QString::fromLatin1(reinterpret_cast<const char *>(m_d + start), qsizetype(*count)));
        }
        case 0x6: {
            quint64 start = 0;
            const auto count = countOf(offset, &start);
            // The count is in UTF-16 code units of two big-endian bytes each; the first check
            // keeps count * 2 from overflowing.
            if (!count || *count > std::numeric_limits<quint64>::max() / 2 || !inObjects(start, *count * 2))
                return std::nullopt;
            QString s(qsizetype(*count), Qt::Uninitialized);
            for (quint64 i = 0; i < *count; ++i)
                s[qsizetype(i)] = QChar(char16_t(be(m_d + start + 2 * i, 2)));
            return QVariant(s);
        }
        case 0x8: {
            const quint64 size = quint64(low) + 1;
            if (!inObjects(offset + 1, size))
                return std::nullopt;
            QVariantMap uid;
            // A UID becomes a one-entry map under "CF$UID" holding its low + 1 big-endian bytes.
            uid.insert(QStringLiteral("CF$UID"), qlonglong(be(m_d + offset + 1, int(size))));
            return QVariant(uid);
        }
        case 0xA:
        case 0xD: {
            quint64 start = 0;
            const auto count = countOf(offset, &start);
            // A dictionary holds count key references followed by count value references, which is
            // twice what an array of the same count holds.
            const quint64 refs = high == 0xD ? 2 : 1;
            // Limiting the count to the buffer size keeps the product with refs and m_refSize from
            // overflowing before the bounds check.
            if (!count || *count > m_n || !inObjects(start, *count * refs * quint64(m_refSize)))
                return std::nullopt;
            // A container that holds itself, directly or not, is refused.
            if (!m_open.insert(index).second)
                return std::nullopt;
            std::optional<QVariant> result;
            if (high == 0xA) {
                QVariantList list;
                list.reserve(qsizetype(*count));
                bool ok = true;
                for (quint64 i = 0; i < *count && ok; ++i) {
                    // Each reference is an object index of m_refSize bytes; offsetOf rejects
                    // indices past the count.
                    const auto v = object(be(m_d + start + i * m_refSize, m_refSize), depth + 1);
                    ok = v.has_value();
                    if (ok)
                        list.append(*v);
                }
                if (ok)
                    result = QVariant(list);
            } else {
                QVariantMap map;
                bool ok = true;
                const quint64 valuesStart = start + *count * m_refSize;
                for (quint64 i = 0; i < *count && ok; ++i) {
                    const auto k = object(be(m_d + start + i * m_refSize, m_refSize), depth + 1);
                    const auto v =
                        k ? object(be(m_d + valuesStart + i * m_refSize, m_refSize), depth + 1) : std::nullopt;
                    // Keys must decode to strings; any other key type fails the whole dictionary.
                    // A repeated key replaces the earlier value.
                    ok = k && v && k->typeId() == QMetaType::QString;
                    if (ok)
                        map.insert(k->toString(), *v);
                }
                if (ok)
                    result = QVariant(map);
            }
            // Removing the index after decoding lets a container that is shared, but not cyclic,
            // be decoded again from another parent.
            m_open.erase(index);
            return result;
        }
        default:
            return std::nullopt;
        }
    }

    // Shared objects are decoded once per reference; this bounds the work a
    // list of lists that all point at each other could cause.
    static constexpr quint64 kMaxObjects = 1 << 20;

    // Borrowed view of the input; m_n is its length.
    const quint8 *m_d;
    quint64 m_n;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_count = 0;
    quint64 m_tableStart = 0;
    quint64 m_decoded = 0;
    // Indices of the arrays and dictionaries open on the current decoding path.
    std::set<quint64> m_open;
};

// ----------------------------------------------------------- text (OpenStep)

class OpenStepReader
{
public:
    // Reads the text form from already decoded text; m_i is the position of the next character.
    explicit OpenStepReader(QString text)
        : m_s(std::move(text))
    {
    }

    std::optional<QVariant> document()
    {
        // Blank input or input with only comments has no value.
        skip();
        if (atEnd())
            return std::nullopt;
        const qsizetype begin = m_i;
        auto root = value(0);
        skip();
        // The whole input must be a single value, with only whitespace and comments after it.
        if (root && atEnd())
            return root;
        // A "strings" list: key = value; pairs without the braces.
        if (root && root->typeId() == QMetaType::QString && peek() == u'=') {
            m_i = begin;
            return entries(0, /*closing=*/std::nullopt);
        }
        return std::nullopt;
    }

private:
    bool atEnd() const { return m_i >= m_s.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_s.at(m_i); }

    void skip()
    {
        while (!atEnd()) {
            const QChar c = m_s.at(m_i);
            if (c.isSpace()) {
                ++m_i;
            } else if (c == u'/' && m_i + 1 < m_s.size() && m_s.at(m_i + 1) == u'/') {
                while (!atEnd() && m_s.at(m_i) != u'\n' && m_s.at(m_i) != u'\r')
                    ++m_i;
            } else if (c == u'/' && m_i + 1 < m_s.size() && m_s.at(m_i + 1) == u'*') {
                const qsizetype end = m_s.indexOf(QLatin1String("*/"), m_i + 2);
                m_i = end < 0 ? m_s.size() : end + 2;
            } else {
                return;
            }
        }
    }

    static bool unquotedChar(QChar c)
    {
        const char16_t u = c.unicode();
        // These characters form unquoted strings; numbers are such strings too and stay strings.
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
            || u == u'$' || u == u'/' || u == u':' || u == u'.' || u == u'-';
    }

    std::optional<QVariant> entries(int depth, std::optional<QChar> closing)
    {
        QVariantMap map;
        while (true) {
            skip();
            // With a closing brace, the map ends at that character; without one, it ends at the
            // end of the text. A missing brace therefore runs to the end and fails.
            if (closing && peek() == *closing) {
                ++m_i;
                return QVariant(map);
            }
            if (!closing && atEnd())
                return QVariant(map);
            const auto key = string();
            if (!key)
                return std::nullopt;
            skip();
            if (peek() != u'=')
                return std::nullopt;
            ++m_i;
            skip();
            const auto v = value(depth + 1);
            if (!v)
                return std::nullopt;
            skip();
            // Every entry, including the last, must end in ";". A repeated key replaces the
            // earlier value.
            if (peek() != u';')
                return std::nullopt;
            ++m_i;
            map.insert(*key, *v);
        }
    }

    std::optional<QString> string()
    {
        const QChar c = peek();
        if (c == u'"' || c == u'\'')
            return quoted(c);
        const qsizetype begin = m_i;
        while (!atEnd() && unquotedChar(m_s.at(m_i)))
            ++m_i;
        // An empty run, as at "=" or an unexpected symbol, is not a string.
        if (m_i == begin)
            return std::nullopt;
        return m_s.mid(begin, m_i - begin);
    }

    std::optional<QString> quoted(QChar quote)
    {
        ++m_i;
        QString out;
        while (!atEnd()) {
            const QChar c = m_s.at(m_i++);
            // The string ends at the first unescaped quote of the same kind it opened with.
            if (c == quote)
                return out;
            if (c != u'\\') {
                out.append(c);
                continue;
            }
            if (atEnd())
                return std::nullopt;
            const QChar e = m_s.at(m_i++);
            switch (e.unicode()) {
            // clang-format off
            case u'a': out.append(QChar(0x07)); break;
            case u'b': out.append(QChar(0x08)); break;
            case u'f': out.append(QChar(0x0c)); break;
            case u'n': out.append(QChar(0x0a)); break;
            case u'r': out.append(QChar(0x0d)); break;
            case u't': out.append(QChar(0x09)); break;
            case u'v': out.append(QChar(0x0b)); break;
            // clang-format on
            case u'U': {
                char16_t v = 0;
                int n = 0;
                // Takes up to four hex digits, and fewer are accepted: "\U41" gives "A", and "\U"
                // alone gives U+0000.
                while (n < 4 && !atEnd() && isxdigit(m_s.at(m_i).toLatin1()) && m_s.at(m_i).unicode() < 0x80) {
                    v = char16_t(v * 16 + QString(m_s.at(m_i)).toInt(nullptr, 16));
                    ++m_i;
                    ++n;
                }
                out.append(QChar(v));
                break;
            }
            default:
                // Up to three octal digits, kept to the low 8 bits: "\101" gives 65 ("A"), and
                // "\777" gives 511 & 0xff = 255.
                if (e >= u'0' && e <= u'7') {
                    int v = e.unicode() - u'0';
                    for (int n = 1; n < 3 && !atEnd() && m_s.at(m_i) >= u'0' && m_s.at(m_i) <= u'7'; ++n)
                        v = v * 8 + (m_s.at(m_i++).unicode() - u'0');
                    out.append(QChar(char16_t(v & 0xff)));
                } else {
                    out.append(e);
                }
            }
        }
        // A string still open at the end of the text fails.
        return std::nullopt;
    }

    std::optional<QVariant> value(int depth)
    {
        if (depth > kMaxDepth)
            return std::nullopt;
        skip();
        const QChar c = peek();
        if (c == u'{') {
            ++m_i;
            return entries(depth, QChar(u'}'));
        }
        if (c == u'(') {
            ++m_i;
            QVariantList list;
            skip();
            // Elements are separated by commas, a trailing comma before ")" is allowed, and "()"
            // is an empty list.
            if (peek() == u')') {
                ++m_i;
                return QVariant(list);
            }
            while (true) {
                const auto v = value(depth + 1);
                if (!v)
                    return std::nullopt;
                list.append(*v);
                skip();
                if (peek() == u',') {
                    ++m_i;
                    skip();
                    if (peek() == u')') {
                        ++m_i;
                        return QVariant(list);
                    }
                    continue;
                }
                if (peek() == u')') {
                    ++m_i;
                    return QVariant(list);
                }
                return std::nullopt;
            }
        }
        if (c == u'<') {
            ++m_i;
            QByteArray hex;
            while (!atEnd() && m_s.at(m_i) != u'>') {
                const QChar h = m_s.at(m_i++);
                // Whitespace may appear between hex digits; any other non-hex character fails.
                if (h.isSpace())
                    continue;
                if (h.unicode() >= 0x80 || !isxdigit(h.toLatin1()))
                    return std::nullopt;
                hex.append(h.toLatin1());
            }
            // An unclosed "<" or an odd number of digits fails; "<0a 1b>" gives the two bytes 0x0a
            // and 0x1b.
            if (atEnd() || hex.size() % 2 != 0)
                return std::nullopt;
            ++m_i;
            return QVariant(QByteArray::fromHex(hex));
        }
        const auto s = string();
        if (!s)
            return std::nullopt;
        return QVariant(*s);
    }

    QString m_s;
    qsizetype m_i = 0;
};

// --------------------------------------------------------------- XML writing

// Whether a UTF-16 code unit can stand in an XML document as it is (a
// surrogate only as part of a pair).
bool xmlCanHold(char16_t u)
{
    // The XML 1.0 character range for single code units; the caller handles surrogates because
    // they are valid only in pairs.
    return u == u'\t' || u == u'\n' || u == u'\r' || (u >= 0x20 && u != 0xfffe && u != 0xffff);
}

void appendEscaped(QString &out, const QString &text)
{
    const qsizetype n = text.size();
    // Consecutive code units that XML cannot hold are gathered into one instruction: "a", U+0001,
    // U+0002, "b" is written as "a<?tide-char 1 2?>b".
    QStringList held; // code units waiting for their processing instruction
    const auto flush = [&] {
        if (held.isEmpty())
            return;
        out += QLatin1String("<?");
        out += kCharInstruction;
        out += u' ';
        out += held.join(u' ');
        out += QLatin1String("?>");
        held.clear();
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // A valid surrogate pair is written as it is; the held units are flushed first so that
        // order is kept.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            flush();
            out.append(c);
            out.append(text.at(++i));
            continue;
        }
        if (c.isSurrogate() || !xmlCanHold(u)) {
            // Written in lowercase hex without padding; appendCodeUnits accepts this form.
            held.append(QString::number(u, 16));
            continue;
        }
        flush();
        switch (u) {
        // clang-format off
        case u'&': out.append(QLatin1String("&amp;")); break;
        case u'<': out.append(QLatin1String("&lt;")); break;
        // ">" is escaped as well, so "]]>" can never appear in the output.
        case u'>': out.append(QLatin1String("&gt;")); break;
        // A carriage return is written as a character reference because XML parsers turn a literal
        // one into a line feed.
        case u'\r': out.append(QLatin1String("&#13;")); break;
        // clang-format on
        default:
            out.append(c);
            break;
        }
    }
    flush();
}

QString realText(double d)
{
    // These names and "-0" are the spellings that realFromText and the C-locale parse read back to
    // the same value.
    if (std::isnan(d))
        return QStringLiteral("nan");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity");
    if (d == 0 && std::signbit(d))
        return QStringLiteral("-0");
    // Shortest form that parses back to the same double, such as "0.1" rather than a 17-digit
    // expansion.
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// Appends the value at the nesting depth; false when it cannot be written so
// that the readers take it back (nested too deep, a date out of range).
bool writeValue(QString &out, const QVariant &v, int indent)
{
    // The indent is also the nesting depth, so the writer refuses exactly the depths the XML
    // reader would refuse.
    if (indent > kMaxDepth)
        return false;
    const QString tabs(indent, u'\t');
    out.append(tabs);
    switch (v.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap map = v.toMap();
        // Empty containers are written self-closed and add no line of their own for the child
        // indent.
        if (map.isEmpty()) {
            out.append(QLatin1String("<dict/>\n"));
            return true;
        }
        out.append(QLatin1String("<dict>\n"));
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            out.append(tabs + u'\t' + QLatin1String("<key>"));
            appendEscaped(out, it.key());
            out.append(QLatin1String("</key>\n"));
            // A failure anywhere inside stops writing at once; writeXml then drops the partial
            // text.
            if (!writeValue(out, it.value(), indent + 1))
                return false;
        }
        out.append(tabs + QLatin1String("</dict>\n"));
        return true;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        // A QStringList is written as an array of strings.
        const QVariantList list = v.toList();
        if (list.isEmpty()) {
            out.append(QLatin1String("<array/>\n"));
            return true;
        }
        out.append(QLatin1String("<array>\n"));
        for (const QVariant &item : list)
            if (!writeValue(out, item, indent + 1))
                return false;
        out.append(tabs + QLatin1String("</array>\n"));
        return true;
    }
    case QMetaType::Bool:
        out.append(v.toBool() ? QLatin1String("<true/>\n") : QLatin1String("<false/>\n"));
        return true;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        // Signed and unsigned integers are written in decimal from 64-bit values, so
        // integerFromText gives back the same number.
        out.append(QLatin1String("<integer>") + QString::number(v.toLongLong()) + QLatin1String("</integer>\n"));
        return true;
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        out.append(QLatin1String("<integer>") + QString::number(v.toULongLong()) + QLatin1String("</integer>\n"));
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        out.append(QLatin1String("<real>") + realText(v.toDouble()) + QLatin1String("</real>\n"));
        return true;
    case QMetaType::QDateTime: {
        const auto text = dateText(v.toDateTime());
        if (!text)
            return false;
        out.append(QLatin1String("<date>") + *text + QLatin1String("</date>\n"));
        return true;
    }
    case QMetaType::QByteArray: {
        const QByteArray b64 = v.toByteArray().toBase64();
        if (b64.isEmpty()) {
            out.append(QLatin1String("<data></data>\n"));
            return true;
        }
        out.append(QLatin1String("<data>\n"));
        // The base64 text is split into lines of 68 characters at the same indent; the reader
        // drops that whitespace.
        for (qsizetype i = 0; i < b64.size(); i += 68)
            out.append(tabs + QString::fromLatin1(b64.mid(i, 68)) + u'\n');
        out.append(tabs + QLatin1String("</data>\n"));
        return true;
    }
    default:
        // Every other type goes through QVariant::toString, so it reads back as a string, not as
        // its original type.
        out.append(QLatin1String("<string>"));
        appendEscaped(out, v.toString());
        out.append(QLatin1String("</string>\n"));
        return true;
    }
}

// The text of a list without a byte-order mark, whatever its encoding.
QString decodeText(const QByteArray &bytes)
{
    // Uses the encoding that the data's start indicates, and UTF-8 when it indicates none.
    auto encoding = QStringConverter::encodingForData(bytes);
    // A byte-order mark left by the decoder is removed, so the readers never see it.
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    QString text = decoder(bytes);
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    return text;
}

} // namespace

std::optional<QVariant> PropertyList::parseXml(const QByteArray &bytes)
{
    XmlReader reader(bytes);
    return reader.document();
}

std::optional<QVariant> PropertyList::parseBinary(const QByteArray &bytes)
{
    BinaryReader reader(bytes);
    return reader.document();
}

std::optional<QVariant> PropertyList::parseOpenStep(const QByteArray &bytes)
{
    // Unlike the XML reader, the text reader works on decoded characters, so the bytes are decoded
    // here first.
    OpenStepReader reader(decodeText(bytes));
    return reader.document();
}

std::optional<QVariant> PropertyList::parse(const QByteArray &bytes, Format *format)
{
    // Binary lists are recognized by their header alone; parseBinary then requires the full
    // "bplist00" header.
    if (bytes.startsWith("bplist")) {
        if (format)
            *format = Format::Binary;
        return parseBinary(bytes);
    }
    // XML starts, after blanks, with "<?", "<!" or an element; the text
    // format's only use of "<" at the start is a data value, which is never
    // a dictionary.
    const QString text = decodeText(bytes.left(256));
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    const bool xml = i + 1 < text.size() && text.at(i) == u'<'
        && (text.at(i + 1) == u'?' || text.at(i + 1) == u'!' || text.at(i + 1).isLetter());
    // The format is reported even when the chosen reader then fails.
    if (format)
        *format = xml ? Format::Xml : Format::OpenStep;
    return xml ? parseXml(bytes) : parseOpenStep(bytes);
}

std::optional<QByteArray> PropertyList::writeXml(const QVariant &root)
{
    // A fixed UTF-8 declaration and the standard property-list DOCTYPE come first, and the root
    // value follows at indent 0.
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                 "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                 "<plist version=\"1.0\">\n");
    if (!writeValue(out, root, 0))
        return std::nullopt;
    out.append(QLatin1String("</plist>\n"));
    // The text is encoded as UTF-8 to match the declaration.
    return out.toUtf8();
}

QByteArray PropertyList::toXml(const QVariant &root)
{
    // An empty array stands for failure, so callers cannot tell a failed write from an empty
    // result here; writeXml keeps that difference.
    return writeXml(root).value_or(QByteArray());
}

} // namespace tide
