/*
 * Turns Qt values into the readable text GoogleTest shows in a failure. Texts go through
 * quotedBytes as UTF-8, with only quotes, backslashes and control bytes escaped. Byte arrays also
 * escape every byte from 0x7f up, and add their size when anything other than a line end needed
 * escaping. printCStringAsText chooses between those two printers by whether the C string is valid
 * UTF-8. Floating values pass through number(), and null or invalid values name their type rather
 * than printing as empty text.
 */
#include "QtPrinters.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMargins>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QUrl>
#include <QUtf8StringView>
#include <QVariant>
#include <ostream>

namespace {

// Numbers as C++ would write them: "0.5", "320".
std::string number(double value)
{
    // 'g' with 12 significant digits drops trailing zeros: 0.5 prints "0.5", 320.0 prints "320",
    // and 0.1 + 0.2 prints "0.3" rather than its 17-digit form.
    return QString::number(value, 'g', 12).toStdString();
}

// Bytes in quotes: the quote, the backslash and the control characters
// escaped, and with escapeHigh the bytes from 0x7f up too (else UTF-8 stays
// readable: Chinese as it is). *escaped tells whether any byte but a line's
// end was escaped.
std::string quotedBytes(const QByteArray &bytes, bool escapeHigh, bool *escaped = nullptr)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f || (escapeHigh && byte > 0x7f)) {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0x0f];
            // A carriage return is escaped but not counted, so text with CRLF line ends still
            // prints without a byte count.
            if (escaped && c != '\r')
                *escaped = true;
        } else {
            out += c;
        }
    }
    return out + '"';
}

void quoted(QStringView text, std::ostream *os)
{
    *os << quotedBytes(text.toUtf8(), false);
}

} // namespace

void PrintTo(const QString &value, std::ostream *os)
{
    // Null and empty differ here: a null QString prints "null QString", while QString("") prints
    // "" in quotes.
    if (value.isNull())
        *os << "null QString";
    else
        quoted(value, os);
}

void PrintTo(QStringView value, std::ostream *os)
{
    quoted(value, os);
}

void PrintTo(QLatin1String value, std::ostream *os)
{
    quoted(QString(value), os);
}

// The code point comes first, in at least four upper-case hex digits, then the character quoted:
// 'é' gives U+00E9 followed by "é" in quotes.
void PrintTo(const QChar &value, std::ostream *os)
{
    *os << "U+" << QString::number(value.unicode(), 16).rightJustified(4, u'0').toUpper().toStdString() << " ";
    quoted(QString(value), os);
}

// Printable bytes as they are, the others escaped, and the size when the
// bytes are not all text.
void PrintTo(const QByteArray &value, std::ostream *os)
{
    if (value.isNull()) {
        *os << "null QByteArray";
        return;
    }
    // Only escapes other than \n, \t and \r set binary: "a\tb" prints with no size, while a zero
    // byte inside gives "a\x00b" (3 bytes).
    bool binary = false;
    *os << quotedBytes(value, true, &binary);
    if (binary)
        *os << " (" << value.size() << " bytes)";
}

void printCStringAsText(const char *value, std::ostream *os)
{
    if (!value) {
        *os << "NULL";
        return;
    }
    const QByteArray bytes(value);
    // Valid UTF-8 goes through the QString printer, so it reads as a compared QString does.
    // Anything else goes through the byte printer, which escapes the stray bytes and adds the
    // size.
    if (QUtf8StringView(bytes).isValidUtf8())
        PrintTo(QString::fromUtf8(bytes), os);
    else
        PrintTo(bytes, os);
}

void PrintTo(const QSize &value, std::ostream *os)
{
    *os << value.width() << " x " << value.height();
}

void PrintTo(const QSizeF &value, std::ostream *os)
{
    *os << number(value.width()) << " x " << number(value.height());
}

void PrintTo(const QPoint &value, std::ostream *os)
{
    *os << "(" << value.x() << ", " << value.y() << ")";
}

void PrintTo(const QPointF &value, std::ostream *os)
{
    *os << "(" << number(value.x()) << ", " << number(value.y()) << ")";
}

void PrintTo(const QRect &value, std::ostream *os)
{
    *os << value.width() << " x " << value.height() << " at (" << value.x() << ", " << value.y() << ")";
}

void PrintTo(const QRectF &value, std::ostream *os)
{
    *os << number(value.width()) << " x " << number(value.height()) << " at (" << number(value.x()) << ", "
        << number(value.y()) << ")";
}

void PrintTo(const QMargins &value, std::ostream *os)
{
    *os << "margins left " << value.left() << ", top " << value.top() << ", right " << value.right() << ", bottom "
        << value.bottom();
}

void PrintTo(const QColor &value, std::ostream *os)
{
    // Opaque colours print as #rrggbb, and any alpha below 255 as #aarrggbb, so alpha shows only
    // where it matters.
    if (!value.isValid())
        *os << "invalid QColor";
    else
        *os << value.name(value.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb).toStdString();
}

void PrintTo(const QUrl &value, std::ostream *os)
{
    if (value.isEmpty())
        *os << "empty QUrl";
    else
        *os << "<" << value.toString().toStdString() << ">" << (value.isValid() ? "" : " (invalid)");
}

void PrintTo(const QDate &value, std::ostream *os)
{
    *os << (value.isValid() ? value.toString(Qt::ISODate).toStdString() : std::string("invalid QDate"));
}

void PrintTo(const QTime &value, std::ostream *os)
{
    *os << (value.isValid() ? value.toString(Qt::ISODateWithMs).toStdString() : std::string("invalid QTime"));
}

void PrintTo(const QDateTime &value, std::ostream *os)
{
    *os << (value.isValid() ? value.toString(Qt::ISODateWithMs).toStdString() : std::string("invalid QDateTime"));
}

void PrintTo(const QVariant &value, std::ostream *os)
{
    QString text;
    // nospace() keeps QDebug from adding spaces between parts; the text is Qt's own debug form of
    // the variant's type and value.
    QDebug(&text).nospace() << value;
    *os << text.toStdString();
}

// The value is wrapped in a one-element array and the brackets are then cut: the string a becomes
// ["a"] and prints as "a".
void PrintTo(const QJsonValue &value, std::ostream *os)
{
    // A value alone is written as the one element of an array.
    const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    *os << json.mid(1, json.size() - 2).toStdString();
}

void PrintTo(const QJsonObject &value, std::ostream *os)
{
    *os << QJsonDocument(value).toJson(QJsonDocument::Compact).toStdString();
}

void PrintTo(const QJsonArray &value, std::ostream *os)
{
    *os << QJsonDocument(value).toJson(QJsonDocument::Compact).toStdString();
}

void PrintTo(const QImage &value, std::ostream *os)
{
    if (value.isNull())
        *os << "null QImage";
    else
        *os << "QImage of " << value.width() << " x " << value.height() << " pixels, format " << int(value.format())
            << ", " << number(value.devicePixelRatio()) << " pixels a point";
}

void PrintTo(const QPixmap &value, std::ostream *os)
{
    if (value.isNull())
        *os << "null QPixmap";
    else
        *os << "QPixmap of " << value.width() << " x " << value.height() << " pixels, "
            << number(value.devicePixelRatio()) << " pixels a point";
}
