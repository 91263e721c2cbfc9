/*
 * Reads and writes JSON for the portal service. Parser walks UTF-8 bytes by recursive descent,
 * validating strings byte by byte and keeping each number as decimal text normalized by
 * decimalText, so no digit passes through a double. It builds the JsonValue tree through the
 * static factories. For writing, writeVariant turns Qt variants into JSON for requests, with
 * sorted map keys and optional indentation. writeValue renders a parsed JsonValue compactly, and
 * text() uses it for arrays and objects. Parsing and writeVariant both refuse nesting beyond
 * JsonValue::maxDepth.
 */
#include "service/JsonValue.h"

#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <string_view>

namespace tide {

namespace {

// --- Reading ----------------------------------------------------------------

// Decimal text of a JSON number token (already checked against the grammar).
// Integers keep their digits as sent; other numbers are written out without
// exponent and without trailing zeros of the fraction, exactly, digit for
// digit. A token whose plain form would be absurdly long (1e999999) is kept as
// it was written.
QString decimalText(std::string_view token)
{
    size_t i = 0;
    const bool negative = token[0] == '-';
    if (negative)
        ++i;
    std::string digits;
    // pointPos counts integer digits, so the value is 0.digits × 10^pointPos. For example, "12.50"
    // gives digits "1250" and pointPos 2.
    long long pointPos = 0;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') {
        digits += token[i++];
        ++pointPos;
    }
    // Only a token of plain digits (with an optional '-') counts as an integer. It is returned as
    // written, after the all-zero check, so "-0" still becomes "0".
    const bool integer = i == token.size();
    if (i < token.size() && token[i] == '.') {
        ++i;
        while (i < token.size() && token[i] >= '0' && token[i] <= '9')
            digits += token[i++];
    }
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        bool expNegative = false;
        // The grammar check guarantees a digit or sign follows 'e', so reading token[i] here stays
        // in range.
        if (token[i] == '+' || token[i] == '-')
            expNegative = token[i++] == '-';
        long long exponent = 0;
        for (; i < token.size(); ++i) {
            exponent = exponent * 10 + (token[i] - '0');
            // Capping the exponent at 100000 keeps the accumulation far from long long overflow;
            // such a token is returned as written.
            if (exponent > 100000)
                return QString::fromLatin1(token.data(), qsizetype(token.size()));
        }
        // "1e3" gives digits "1" and pointPos 1 + 3 = 4.
        pointPos += expNegative ? -exponent : exponent;
    }

    // Without leading and trailing zeros the value is 0.digits x 10^pointPos.
    size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return QStringLiteral("0");
    if (integer)
        return QString::fromLatin1(token.data(), qsizetype(token.size()));
    // Leading zeros move the point left: "0.05" has digits "005" and pointPos 1, which becomes
    // digits "5" and pointPos -1.
    digits.erase(0, first);
    pointPos -= (long long)first;
    digits.erase(digits.find_last_not_of('0') + 1);

    const long long len = (long long)digits.size();
    // padding is the number of zeros to write: before the digits when the point lies left of them,
    // after them when it lies past their end. "1e70" needs 69 zeros, exceeds 64, and stays "1e70".
    const long long padding = pointPos <= 0 ? -pointPos : std::max(0LL, pointPos - len);
    if (padding > 64)
        return QString::fromLatin1(token.data(), qsizetype(token.size()));

    std::string out = negative ? "-" : "";
    // "0.05" ends here as "0." followed by one zero and then "5".
    if (pointPos <= 0) {
        out += "0.";
        out.append(size_t(-pointPos), '0');
        out += digits;
    } else if (pointPos >= len) {
        out += digits;
        out.append(size_t(pointPos - len), '0');
    } else {
        out += digits.substr(0, size_t(pointPos));
        out += '.';
        out += digits.substr(size_t(pointPos));
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

// Length of the valid UTF-8 sequence at p (1 to 4), 0 when invalid: overlong
// forms, surrogates and code points above U+10FFFF are refused.
int utf8SequenceLength(const unsigned char *p, const unsigned char *end)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    int n;
    unsigned lo = 0x80, hi = 0xBF;
    // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, so two-byte sequences
    // start at 0xC2.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        // The narrowed second-byte range refuses overlong three-byte forms after 0xE0 and UTF-16
        // surrogates after 0xED.
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        // Likewise for four bytes: after 0xF0 it refuses overlong forms, and after 0xF4 it refuses
        // code points above U+10FFFF.
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input counts as invalid.
    if (end - p < n)
        return 0;
    if (p[1] < lo || p[1] > hi)
        return 0;
    for (int k = 2; k < n; ++k)
        if (p[k] < 0x80 || p[k] > 0xBF)
            return 0;
    return n;
}

// The cursor p only moves forward over [p, end). Each parse function consumes exactly one value
// and leaves p just after it. After any false return the position no longer matters, because
// document() discards the whole parse.
class Parser
{
public:
    Parser(const unsigned char *begin, const unsigned char *end)
        : p(begin)
        , end(end)
    {
    }

    std::optional<JsonValue> document()
    {
        // A UTF-8 byte-order mark is skipped before anything else.
        if (end - p >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
            p += 3;
        skipSpace();
        // A scalar at the top level, or empty input, is refused here.
        if (p == end || (*p != '{' && *p != '['))
            return std::nullopt;
        JsonValue value;
        if (!parseValue(value, 0))
            return std::nullopt;
        skipSpace();
        if (p != end)
            return std::nullopt;
        return value;
    }

private:
    const unsigned char *p;
    const unsigned char *end;

    void skipSpace()
    {
        while (p != end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    }

    bool literal(const char *word)
    {
        const size_t n = std::char_traits<char>::length(word);
        if (size_t(end - p) < n || std::char_traits<char>::compare(reinterpret_cast<const char *>(p), word, n) != 0)
            return false;
        p += n;
        return true;
    }

    // depth counts enclosing containers. Objects and arrays get depth + 1 and compare it with
    // maxDepth, so 200 nested levels parse and a 201st fails.
    bool parseValue(JsonValue &out, int depth)
    {
        if (p == end)
            return false;
        switch (*p) {
        case '{':
            return parseObject(out, depth + 1);
        case '[':
            return parseArray(out, depth + 1);
        case '"': {
            QString s;
            if (!parseString(s))
                return false;
            out = JsonValue::string(s);
            return true;
        }
        case 't':
            if (!literal("true"))
                return false;
            out = JsonValue::boolean(true);
            return true;
        case 'f':
            if (!literal("false"))
                return false;
            out = JsonValue::boolean(false);
            return true;
        case 'n':
            if (!literal("null"))
                return false;
            out = JsonValue();
            return true;
        // Any other byte goes to parseNumber, which refuses whatever cannot start a number, so
        // stray characters fail there.
        default:
            return parseNumber(out);
        }
    }

    bool parseObject(JsonValue &out, int depth)
    {
        if (depth > JsonValue::maxDepth)
            return false;
        ++p; // '{'
        JsonValue::Members members;
        skipSpace();
        // The empty object is handled before the loop. Inside the loop a key must follow every
        // comma, so a trailing comma fails.
        if (p != end && *p == '}') {
            ++p;
            out = JsonValue::object(std::move(members));
            return true;
        }
        for (;;) {
            skipSpace();
            if (p == end || *p != '"')
                return false;
            QString key;
            if (!parseString(key))
                return false;
            skipSpace();
            if (p == end || *p != ':')
                return false;
            ++p;
            skipSpace();
            JsonValue value;
            if (!parseValue(value, depth))
                return false;
            // Repeated keys are all kept in document order; member() later searches from the end,
            // so the last one wins.
            members.emplace_back(std::move(key), std::move(value));
            skipSpace();
            if (p == end)
                return false;
            if (*p == ',') {
                ++p;
                continue;
            }
            if (*p != '}')
                return false;
            ++p;
            out = JsonValue::object(std::move(members));
            return true;
        }
    }

    bool parseArray(JsonValue &out, int depth)
    {
        if (depth > JsonValue::maxDepth)
            return false;
        ++p; // '['
        JsonValue::Elements elements;
        skipSpace();
        // As with objects, after a comma a value must follow. In "[1,]", the ']' reaches
        // parseNumber and fails.
        if (p != end && *p == ']') {
            ++p;
            out = JsonValue::array(std::move(elements));
            return true;
        }
        for (;;) {
            skipSpace();
            JsonValue value;
            if (!parseValue(value, depth))
                return false;
            elements.push_back(std::move(value));
            skipSpace();
            if (p == end)
                return false;
            if (*p == ',') {
                ++p;
                continue;
            }
            if (*p != ']')
                return false;
            ++p;
            out = JsonValue::array(std::move(elements));
            return true;
        }
    }

    static int hexDigit(unsigned char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Exactly four hex digits are required, and either letter case is accepted.
    bool hex4(char16_t &unit)
    {
        if (end - p < 4)
            return false;
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            const int d = hexDigit(p[k]);
            if (d < 0)
                return false;
            v = v * 16 + unsigned(d);
        }
        p += 4;
        unit = char16_t(v);
        return true;
    }

    bool parseString(QString &out)
    {
        ++p; // opening quote
        out.clear();
        // Runs of plain characters are converted whole; escapes in between.
        const unsigned char *run = p;
        // Bytes between escapes were already validated, so each run is converted with one fromUtf8
        // call instead of byte by byte.
        auto flushRun = [&] {
            if (p != run)
                out += QString::fromUtf8(reinterpret_cast<const char *>(run), qsizetype(p - run));
        };
        for (;;) {
            if (p == end)
                return false;
            const unsigned char c = *p;
            if (c == '"') {
                flushRun();
                ++p;
                return true;
            }
            // Raw control characters must be escaped in JSON and are refused.
            if (c < 0x20)
                return false;
            // Plain ASCII only extends the current run.
            if (c < 0x80 && c != '\\') {
                ++p;
                continue;
            }
            if (c != '\\') {
                const int n = utf8SequenceLength(p, end);
                if (n == 0)
                    return false;
                p += n;
                continue;
            }
            flushRun();
            ++p;
            if (p == end)
                return false;
            const unsigned char e = *p++;
            char16_t unit = 0;
            switch (e) {
            // clang-format off
            case '"': out += u'"'; break;
            case '\\': out += u'\\'; break;
            case '/': out += u'/'; break;
            case 'b': out += u'\b'; break;
            case 'f': out += u'\f'; break;
            case 'n': out += u'\n'; break;
            case 'r': out += u'\r'; break;
            case 't': out += u'\t'; break;
            // clang-format on
            case 'u':
                if (!hex4(unit))
                    return false;
                if (QChar::isHighSurrogate(unit)) {
                    char16_t low = 0;
                    if (end - p < 2 || p[0] != '\\' || p[1] != 'u')
                        return false;
                    p += 2;
                    if (!hex4(low) || !QChar::isLowSurrogate(low))
                        return false;
                    out += QChar(unit);
                    out += QChar(low);
                } else if (QChar::isLowSurrogate(unit)) {
                    return false;
                } else {
                    out += QChar(unit);
                }
                break;
            default:
                return false;
            }
            // After an escape, the next plain run starts at the current position.
            run = p;
        }
    }

    bool parseNumber(JsonValue &out)
    {
        const unsigned char *start = p;
        if (p != end && *p == '-')
            ++p;
        if (p == end)
            return false;
        // A leading zero stands alone. In "01" the token ends after "0", and the enclosing object,
        // array or document() then fails on the '1'.
        if (*p == '0') {
            ++p;
        } else if (*p >= '1' && *p <= '9') {
            while (p != end && *p >= '0' && *p <= '9')
                ++p;
        } else {
            return false;
        }
        if (p != end && *p == '.') {
            ++p;
            // A fraction or exponent needs at least one digit, so "1." and "1e" are refused.
            if (p == end || *p < '0' || *p > '9')
                return false;
            while (p != end && *p >= '0' && *p <= '9')
                ++p;
        }
        if (p != end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p != end && (*p == '+' || *p == '-'))
                ++p;
            if (p == end || *p < '0' || *p > '9')
                return false;
            while (p != end && *p >= '0' && *p <= '9')
                ++p;
        }
        // Only the token text goes on, normalized by decimalText; no binary number is ever formed.
        out =
            JsonValue::number(decimalText(std::string_view(reinterpret_cast<const char *>(start), size_t(p - start))));
        return true;
    }
};

// --- Writing ----------------------------------------------------------------

void writeString(QString &out, const QString &s)
{
    out += u'"';
    for (const QChar ch : s) {
        const char16_t c = ch.unicode();
        switch (c) {
        // clang-format off
        case u'"': out += u"\\\""; break;
        case u'\\': out += u"\\\\"; break;
        case u'\n': out += u"\\n"; break;
        case u'\r': out += u"\\r"; break;
        case u'\t': out += u"\\t"; break;
        case u'\b': out += u"\\b"; break;
        case u'\f': out += u"\\f"; break;
        // clang-format on
        default:
            if (c < 0x20)
                out += QStringLiteral("\\u%1").arg(unsigned(c), 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    out += u'"';
}

void newline(QString &out, bool pretty, int level)
{
    // Compact output has no whitespace at all; pretty output indents two spaces per level.
    if (!pretty)
        return;
    out += u'\n';
    out += QString(level * 2, u' ');
}

bool writeVariant(QString &out, const QVariant &v, bool pretty, int level);

template <class Map>
bool writeMap(QString &out, const Map &map, bool pretty, int level)
{
    if (map.isEmpty()) {
        out += u"{}";
        return true;
    }
    // Sorting the keys makes QVariantHash output independent of hash order. The sort compares
    // case-sensitively.
    QStringList keys = map.keys();
    keys.sort();
    out += u'{';
    bool firstMember = true;
    for (const QString &key : keys) {
        if (!firstMember)
            out += u',';
        firstMember = false;
        newline(out, pretty, level + 1);
        writeString(out, key);
        out += pretty ? u" : " : u":";
        // A failure deep inside stops the whole write. write() then discards the partial text.
        if (!writeVariant(out, map.value(key), pretty, level + 1))
            return false;
    }
    newline(out, pretty, level);
    out += u'}';
    return true;
}

bool writeList(QString &out, const QVariantList &list, bool pretty, int level)
{
    if (list.isEmpty()) {
        out += u"[]";
        return true;
    }
    out += u'[';
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i)
            out += u',';
        newline(out, pretty, level + 1);
        if (!writeVariant(out, list.at(i), pretty, level + 1))
            return false;
    }
    newline(out, pretty, level);
    out += u']';
    return true;
}

QString shortestDouble(double d)
{
    // Whole numbers under 1e15 are written as integers, so 3.0 gives "3". Anything else takes the
    // shortest form that reads back as the same double.
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

bool writeVariant(QString &out, const QVariant &v, bool pretty, int level)
{
    // writeMap and writeList pass level + 1 to their children, so this check bounds the nesting
    // depth.
    if (level > JsonValue::maxDepth)
        return false;
    if (!v.isValid()) {
        out += u"null";
        return true;
    }
    switch (v.typeId()) {
    case QMetaType::Nullptr:
        out += u"null";
        return true;
    case QMetaType::QString:
        writeString(out, v.toString());
        return true;
    case QMetaType::Bool:
        out += v.toBool() ? u"true" : u"false";
        return true;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
        out += QString::number(v.toLongLong());
        return true;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        out += QString::number(v.toULongLong());
        return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return false;
        out += shortestDouble(d);
        return true;
    }
    case QMetaType::QVariantMap:
        return writeMap(out, v.toMap(), pretty, level);
    case QMetaType::QVariantHash:
        return writeMap(out, v.toHash(), pretty, level);
    case QMetaType::QVariantList:
        return writeList(out, v.toList(), pretty, level);
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString &s : v.toStringList())
            list.append(s);
        return writeList(out, list, pretty, level);
    }
    // Any type not listed, such as QByteArray or a date, makes the whole value unwritable.
    default:
        return false;
    }
}

// Members keep their parsed order, duplicates included, without sorting or indentation. Recursion
// has no depth check; a parsed tree is already bounded by maxDepth.
void writeValue(QString &out, const JsonValue &v)
{
    switch (v.type()) {
    case JsonValue::Type::Null:
        out += u"null";
        break;
    case JsonValue::Type::Bool:
        // A Bool's text() is "1" or "0", so "1" means true.
        out += *v.text() == u"1" ? u"true" : u"false";
        break;
    case JsonValue::Type::Number:
        out += *v.text();
        break;
    case JsonValue::Type::String:
        writeString(out, *v.text());
        break;
    case JsonValue::Type::Array: {
        out += u'[';
        bool first = true;
        for (const JsonValue &e : v.elements()) {
            if (!first)
                out += u',';
            first = false;
            writeValue(out, e);
        }
        out += u']';
        break;
    }
    case JsonValue::Type::Object: {
        out += u'{';
        bool first = true;
        for (const auto &[key, value] : v.members()) {
            if (!first)
                out += u',';
            first = false;
            writeString(out, key);
            out += u':';
            writeValue(out, value);
        }
        out += u'}';
        break;
    }
    }
}

} // namespace

JsonValue JsonValue::boolean(bool value)
{
    JsonValue v;
    v.m_type = Type::Bool;
    v.m_bool = value;
    return v;
}

JsonValue JsonValue::number(const QString &decimalText)
{
    JsonValue v;
    v.m_type = Type::Number;
    v.m_text = decimalText;
    return v;
}

JsonValue JsonValue::string(const QString &value)
{
    JsonValue v;
    v.m_type = Type::String;
    v.m_text = value;
    return v;
}

JsonValue JsonValue::array(Elements elements)
{
    JsonValue v;
    v.m_type = Type::Array;
    v.m_elements = std::move(elements);
    return v;
}

JsonValue JsonValue::object(Members members)
{
    JsonValue v;
    v.m_type = Type::Object;
    v.m_members = std::move(members);
    return v;
}

std::optional<JsonValue> JsonValue::parse(QByteArrayView utf8)
{
    const auto *begin = reinterpret_cast<const unsigned char *>(utf8.data());
    return Parser(begin, begin + utf8.size()).document();
}

std::optional<JsonValue> JsonValue::parse(const Text &text)
{
    if (!text)
        return std::nullopt;
    const QByteArray bytes = text->toUtf8();
    return parse(QByteArrayView(bytes));
}

Text JsonValue::text() const
{
    switch (m_type) {
    case Type::Null:
        return std::nullopt;
    case Type::Bool:
        return m_bool ? QStringLiteral("1") : QStringLiteral("0");
    case Type::Number:
    case Type::String:
        return m_text;
    case Type::Array:
    case Type::Object:
        // Containers have no scalar text, so their compact JSON serves as their text.
        return toJson();
    }
    return std::nullopt;
}

const JsonValue *JsonValue::member(QStringView key) const
{
    // Searching from the end makes a repeated key yield its last value. A non-object has no
    // members and yields nullptr.
    for (auto it = m_members.rbegin(); it != m_members.rend(); ++it)
        if (it->first == key)
            return &it->second;
    return nullptr;
}

Text JsonValue::memberText(QStringView key) const
{
    const JsonValue *m = member(key);
    return m ? m->text() : std::nullopt;
}

QString JsonValue::memberFormatted(QStringView key) const
{
    return formatObject(memberText(key));
}

const JsonValue::Elements &JsonValue::elements() const
{
    return m_elements;
}

const JsonValue::Members &JsonValue::members() const
{
    return m_members;
}

QString JsonValue::toJson() const
{
    QString out;
    writeValue(out, *this);
    return out;
}

Text JsonValue::write(const QVariant &value, bool pretty)
{
    QString out;
    if (!writeVariant(out, value, pretty, 0))
        return std::nullopt;
    return out;
}

bool JsonValue::operator==(const JsonValue &other) const
{
    // Numbers compare by normalized decimal text, so "1e1" and "10" compare equal, both being
    // "10".
    return m_type == other.m_type && m_bool == other.m_bool && m_text == other.m_text && m_elements == other.m_elements
        && m_members == other.m_members;
}

} // namespace tide
