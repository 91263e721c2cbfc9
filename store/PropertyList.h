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

    // The XML property list of a value (UTF-8, the published document type).
    // Characters an XML document cannot carry (control characters other than
    // tab, line feed and carriage return, non-characters, unpaired surrogates)
    // are left out; a carriage return is written as a character reference so
    // that it reads back as itself. Values of other types are written as their
    // text.
    static QByteArray toXml(const QVariant &root);
};

} // namespace tide
