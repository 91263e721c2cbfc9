/*
 * Parses six-digit hexadecimal colour texts into opaque QColors. The text is trimmed, upper-cased
 * and stripped of its prefixes first, and then each channel's pair is read by a digit reader that
 * stops at the first non-digit.
 */
#include "common/UIColorColorHex.h"

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    // Only upper-case letters are accepted, because the caller upper-cases the text first.
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The leading hexadecimal digits of a pair (upper case), 0 when it has none.
int readPair(const QString &pair)
{
    int value = 0;
    for (const QChar c : pair) {
        const int d = hexDigit(c);
        if (d < 0)
            break;
        value = value * 16 + d;
    }
    return value;
}

} // namespace

QColor UIColorColorHex::colorWithHexString(const tide::Text &text)
{
    const QColor clear(0, 0, 0, 0);
    if (!text)
        return clear;
    QString s = text->trimmed().toUpper();
    if (s.size() < 6)
        return clear;
    if (s.startsWith(QLatin1String("0X")))
        s = s.mid(2);
    if (s.startsWith(u'#'))
        s = s.mid(1);
    // The length check runs after the prefixes are dropped, so "0X1A2B3C" becomes "1A2B3C" and
    // passes.
    if (s.size() != 6)
        return clear;
    // Each pair becomes a fraction of 1: "E1" reads 225, which gives 225/255 ≈ 0.88.
    const float r = float(readPair(s.mid(0, 2))) / 255.0f;
    const float g = float(readPair(s.mid(2, 2))) / 255.0f;
    const float b = float(readPair(s.mid(4, 2))) / 255.0f;
    return QColor::fromRgbF(r, g, b, 1.0f);
}
