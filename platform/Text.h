#pragma once
// Text conventions shared by the whole program: a value that may be absent,
// "%@"-style formatting of an absent value, C-locale printf formatting and the
// leading-number reading of texts.
#include <QString>
#include <optional>

namespace tide {

// A text that may be absent. Absent, "" and "(null)" are three different values.
using Text = std::optional<QString>;

// What "%@" makes of a value: the text itself, or "(null)" when absent.
QString formatObject(const Text &value);

// printf-style formatting with the C locale ("%d", "%.2f", ...), whatever the
// user's locale is. Arguments follow C varargs rules.
QString cformat(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The integer value of a text: leading blanks, an optional sign and digits;
// 0 when there are none; clamped to the int range on overflow.
int intValue(const QString &text);
long long longLongValue(const QString &text);

// The floating-point value of a text's leading number (blanks, sign, digits,
// decimal point, exponent); 0 when the text does not start with a number.
double doubleValue(const QString &text);
float floatValue(const QString &text);

} // namespace tide
