/*
 * Formats an absent text as "(null)", runs printf-style formatting under a C locale that is made
 * once and kept for the run, and reads the leading number of a text. Integers are parsed digit by
 * digit, saturating at the long long limits, and intValue clamps that result to int. doubleValue
 * hands the text's leading ASCII part to strtod_l under the same C locale, then rejects what
 * strtod takes but a plain number does not, such as hexadecimal, "inf" or "nan".
 */
#include "platform/Text.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace tide {

QString formatObject(const Text &value)
{
    return value ? *value : QStringLiteral("(null)");
}

namespace {

locale_t cLocale()
{
    // Created on the first call and never freed, so every later call shares the one C locale.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}

// Skips the blanks a leading-number read ignores.
qsizetype skipBlanks(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i;
}

} // namespace

QString cformat(const char *format, ...)
{
    // uselocale changes only the calling thread's locale, so other threads keep theirs; the
    // previous locale is restored before returning.
    locale_t previous = uselocale(cLocale());
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses up args, so the second pass for a long result needs this untouched
    // copy.
    va_copy(copy, args);
    char small[256];
    // vsnprintf returns the full length without the terminator. For example, a 300-character
    // result returns 300, which is not below 256, so it is formatted again into a 301-byte buffer.
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    QString result;
    // A negative count means formatting failed, and the result is a null QString.
    if (n < 0) {
        result = QString();
    } else if (n < int(sizeof small)) {
        result = QString::fromUtf8(small, n);
    } else {
        QByteArray big(n + 1, '\0');
        std::vsnprintf(big.data(), big.size(), format, copy);
        result = QString::fromUtf8(big.constData(), n);
    }
    va_end(copy);
    uselocale(previous);
    return result;
}

long long longLongValue(const QString &text)
{
    qsizetype i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    constexpr long long maxv = std::numeric_limits<long long>::max();
    long long value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            break;
        const int d = c - u'0';
        if (!overflow) {
            // This tests whether value * 10 + d would pass maxv without computing it. For example,
            // when value is 922337203685477580 and d is 8, (maxv - 8) / 10 is 922337203685477579,
            // so this overflows; with d = 7 the value becomes exactly maxv. Digits after an
            // overflow are still read but no longer added.
            if (value > (maxv - d) / 10)
                overflow = true;
            else
                value = value * 10 + d;
        }
    }
    if (overflow)
        return negative ? std::numeric_limits<long long>::min() : maxv;
    return negative ? -value : value;
}

int intValue(const QString &text)
{
    const long long v = longLongValue(text);
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(v);
}

double doubleValue(const QString &text)
{
    const qsizetype start = skipBlanks(text);
    // Only the leading number counts; strtod on the C locale does the rest.
    QByteArray latin;
    for (qsizetype i = start; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // strtod reads bytes, so the text is cut at its first non-ASCII character.
        if (c > 0x7f)
            break;
        latin.append(char(c));
    }
    if (latin.isEmpty())
        return 0.0;
    const char *begin = latin.constData();
    char *end = nullptr;
    const double v = strtod_l(begin, &end, cLocale());
    if (end == begin)
        return 0.0;
    // strtod also reads hexadecimal, "inf" and "nan"; a text number does not.
    for (const char *p = begin; p < end; ++p) {
        const char c = *p;
        // For example, "0x10" is rejected at 'x' and "inf" at 'i', and both give 0.
        if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E'))
            return 0.0;
    }
    return v;
}

float floatValue(const QString &text)
{
    return float(doubleValue(text));
}

} // namespace tide
