#pragma once
// How GoogleTest shows Qt's values in a failure: texts as text (UTF-8, in
// quotes), bytes with the unprintable ones escaped, sizes, points,
// rectangles, colours, addresses, dates, times, JSON values and pictures as
// one reads them, rather than as the bytes of the objects. GoogleTest finds
// these by the value's type, in containers and optionals too. Every test
// file gets them with GoogleTest's own header, whose printers include
// gtest/internal/custom/gtest-printers.h, which tests/support provides and
// which includes this header (and this header GoogleTest's, for a file
// that includes it first).
//
// A C string is shown as its text, in quotes, whether compared with a text
// (a QString, bytes, a view of either, an optional text) or printed inside
// a list, a pair or an optional: GoogleTest shows one compared with anything
// but a std::string as its address alone, which hides the very text that
// differs ("v1" against 0x55d1c2a3b4e0), and one in a list with its address
// before it. Two C strings compared are still shown as addresses: that is
// what EXPECT_EQ compares (EXPECT_STREQ compares their texts).
#include <gtest/gtest-printers.h>
#include <iosfwd>
#include <optional>
#include <sstream>
#include <string_view>

class QByteArray;
class QChar;
class QColor;
class QDate;
class QDateTime;
class QImage;
class QJsonArray;
class QJsonObject;
class QJsonValue;
class QLatin1String;
class QMargins;
class QPixmap;
class QPoint;
class QPointF;
class QRect;
class QRectF;
class QSize;
class QSizeF;
class QString;
class QStringView;
class QTime;
class QUrl;
class QVariant;

void PrintTo(const QString &value, std::ostream *os);
void PrintTo(QStringView value, std::ostream *os);
void PrintTo(QLatin1String value, std::ostream *os);
void PrintTo(const QChar &value, std::ostream *os);
void PrintTo(const QByteArray &value, std::ostream *os);
void PrintTo(const QSize &value, std::ostream *os);
void PrintTo(const QSizeF &value, std::ostream *os);
void PrintTo(const QPoint &value, std::ostream *os);
void PrintTo(const QPointF &value, std::ostream *os);
void PrintTo(const QRect &value, std::ostream *os);
void PrintTo(const QRectF &value, std::ostream *os);
void PrintTo(const QMargins &value, std::ostream *os);
void PrintTo(const QColor &value, std::ostream *os);
void PrintTo(const QUrl &value, std::ostream *os);
void PrintTo(const QDate &value, std::ostream *os);
void PrintTo(const QTime &value, std::ostream *os);
void PrintTo(const QDateTime &value, std::ostream *os);
void PrintTo(const QVariant &value, std::ostream *os);
void PrintTo(const QJsonValue &value, std::ostream *os);
void PrintTo(const QJsonObject &value, std::ostream *os);
void PrintTo(const QJsonArray &value, std::ostream *os);
void PrintTo(const QImage &value, std::ostream *os);
void PrintTo(const QPixmap &value, std::ostream *os);

// A C string as the text it holds, as a QString is shown when it is UTF-8,
// else as bytes; "NULL" for none.
void printCStringAsText(const char *value, std::ostream *os);

// The C strings compared with a text, as the text they hold.
#define TIDE_FORMAT_C_STRING_AS_TEXT(CharType, OtherText)                                                              \
    template <>                                                                                                        \
    class testing::internal::FormatForComparison<CharType *, OtherText>                                                \
    {                                                                                                                  \
    public:                                                                                                            \
        static ::std::string Format(CharType *value)                                                                   \
        {                                                                                                              \
            ::std::ostringstream text;                                                                                 \
            printCStringAsText(value, &text);                                                                          \
            return text.str();                                                                                         \
        }                                                                                                              \
    };
#define TIDE_FORMAT_C_STRINGS_AS_TEXT(OtherText)                                                                       \
    TIDE_FORMAT_C_STRING_AS_TEXT(char, OtherText)                                                                      \
    TIDE_FORMAT_C_STRING_AS_TEXT(const char, OtherText)

class QByteArrayView;
class QAnyStringView;
TIDE_FORMAT_C_STRINGS_AS_TEXT(QString)
TIDE_FORMAT_C_STRINGS_AS_TEXT(QStringView)
TIDE_FORMAT_C_STRINGS_AS_TEXT(QLatin1String)
TIDE_FORMAT_C_STRINGS_AS_TEXT(QAnyStringView)
TIDE_FORMAT_C_STRINGS_AS_TEXT(QByteArray)
TIDE_FORMAT_C_STRINGS_AS_TEXT(QByteArrayView)
TIDE_FORMAT_C_STRINGS_AS_TEXT(std::optional<QString>)
TIDE_FORMAT_C_STRINGS_AS_TEXT(std::optional<QByteArray>)
TIDE_FORMAT_C_STRINGS_AS_TEXT(std::string_view)

// In lists, pairs and optionals: the text alone ("NULL" for none).
template <>
class testing::internal::UniversalPrinter<const char *>
{
public:
    static void Print(const char *value, ::std::ostream *os) { printCStringAsText(value, os); }
};
template <>
class testing::internal::UniversalPrinter<char *> : public testing::internal::UniversalPrinter<const char *>
{
};

#undef TIDE_FORMAT_C_STRINGS_AS_TEXT
#undef TIDE_FORMAT_C_STRING_AS_TEXT
