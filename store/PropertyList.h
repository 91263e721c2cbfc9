#pragma once
// Property lists as the phone keeps them: read in any of its three formats
// (XML, binary "bplist00" and the older text format with braces), written in
// the XML format.
//
// A value is a QVariant holding one of:
//   QString (string), qlonglong or qulonglong (integer), double (real),
//   bool (true/false), QDateTime in UTC (date), QByteArray (data),
//   QVariantList (array), QVariantMap (dictionary).
// A binary list's object reference (UID) reads as the dictionary
// {"CF$UID": n}.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace tide {

class PropertyList
{
public:
    enum class Format { Xml, Binary, OpenStep };

    // The root value of a property list in any format; nothing when the bytes
    // are not a well-formed property list.
    static std::optional<QVariant> parse(const QByteArray &bytes, Format *format = nullptr);
    static std::optional<QVariant> parseXml(const QByteArray &bytes);
    static std::optional<QVariant> parseBinary(const QByteArray &bytes);
    static std::optional<QVariant> parseOpenStep(const QByteArray &bytes);

    // The XML property list of a value (UTF-8, the published document type),
    // written so that parse() gives back the same value, type for type:
    // - a carriage return is a character reference; UTF-16 code units an XML
    //   document cannot hold (control characters other than tab, line feed
    //   and carriage return, U+FFFE, U+FFFF, unpaired surrogates) go into a
    //   processing instruction <?tide-char 1 d800?> in their place, which
    //   other readers skip;
    // - a date is "yyyy-MM-ddTHH:mm:ssZ" in UTC; milliseconds, when it has
    //   some, follow the seconds (".mmm"), and a year outside 0 to 9999 is
    //   written with its sign and all its digits (year 0 is 1 BC);
    // - a real keeps the sign of zero, infinities and NaN.
    // Values of other types are written as their text. Nothing when the value
    // cannot be written so (nesting deeper than the readers take, an invalid
    // date or one beyond year 999999 either way).
    static std::optional<QByteArray> writeXml(const QVariant &root);
    // The same, with no data for a value that cannot be written.
    static QByteArray toXml(const QVariant &root);
};

} // namespace tide
