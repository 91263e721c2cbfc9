#pragma once
// JSON as the portal service exchanges it.
//
// Replies are read with a strict parser of our own rather than QJsonDocument
// because every value ends up as text in a record, and the text of a number
// must keep every digit the portal sent: a 20-digit order serial does not fit
// a double or a 64-bit integer. Requests are written from Qt variants, pretty
// printed.
//
// Reading a reply member into a record field, as every request class does:
//
//     const auto json = tide::JsonValue::parse(message);
//     for (const tide::JsonValue &row : json->elements())
//         tide::readJsonMembers(record, row, tide::MissingMember::NullText,
//                               tide::jsonMember("optsn", &Record::setOptsn),
//                               tide::jsonMember("name", &Record::setName));
//
// A member that is missing or JSON null gives the field no text
// (MissingMember::Absent) or the text "(null)", which is what "%@" writes of
// a missing value (MissingMember::NullText).
#include "platform/Text.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tide {

class JsonValue
{
public:
    enum class Type { Null, Bool, Number, String, Array, Object };
    using Elements = std::vector<JsonValue>;
    using Members = std::vector<std::pair<QString, JsonValue>>;

    // Nesting deeper than this is refused rather than parsed.
    static constexpr int maxDepth = 200;

    JsonValue() = default; // null
    static JsonValue boolean(bool value);
    // The decimal text of a number, as text() gives it back.
    static JsonValue number(const QString &decimalText);
    static JsonValue string(const QString &value);
    static JsonValue array(Elements elements);
    static JsonValue object(Members members);

    // Strict JSON of UTF-8 bytes: the top level is an object or an array,
    // nothing but whitespace follows it, the bytes are valid UTF-8 (a leading
    // byte-order mark is allowed). No value otherwise.
    static std::optional<JsonValue> parse(QByteArrayView utf8);
    // The UTF-8 form of a text; an absent text parses to no value.
    static std::optional<JsonValue> parse(const Text &text);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool isObject() const { return m_type == Type::Object; }
    bool isArray() const { return m_type == Type::Array; }

    // The value written as text the way the phone does: a string unchanged; a
    // number as its decimal text with every digit kept ("0012" cannot occur,
    // "1.50" gives "1.5", "1e3" gives "1000"); true "1", false "0"; an array or
    // an object as compact JSON. Null gives no text.
    Text text() const;

    // The member of an object under a key (the last one when a key repeats);
    // null when this is not an object or has no such member.
    const JsonValue *member(QStringView key) const;
    // member(key)->text(); absent when the member is missing or null.
    Text memberText(QStringView key) const;
    // What "%@" writes of the member: its text, or "(null)" when missing.
    QString memberFormatted(QStringView key) const;

    // The elements of an array, the members of an object (in document order);
    // empty for every other type.
    const Elements &elements() const;
    const Members &members() const;

    // Compact JSON text of the value.
    QString toJson() const;

    // JSON text of a Qt value: maps (QVariantMap, QVariantHash; keys in
    // sorted order), lists (QVariantList, QStringList), strings, numbers,
    // booleans and null (an invalid QVariant or nullptr). Pretty printing
    // puts every member and element on a line of its own, indented by two
    // spaces per level, as "key" : value. No text when the value holds
    // anything JSON cannot express (other types, NaN or infinity, nesting
    // deeper than maxDepth).
    static Text write(const QVariant &value, bool pretty);

    bool operator==(const JsonValue &other) const;

private:
    Type m_type = Type::Null;
    bool m_bool = false;
    QString m_text; // string value, or a number's decimal text
    Elements m_elements;
    Members m_members;
};

// How a record field reads a member that is missing or null.
enum class MissingMember {
    Absent,   // the field stays without text
    NullText, // the field gets "(null)"
};

template <class Setter>
struct JsonMemberBinding
{
    QStringView key;
    Setter setter;
};

// Binds a reply key to a record's setter: a member function taking a
// tide::Text, or any callable taking (Record &, const tide::Text &).
template <class Setter>
JsonMemberBinding<Setter> jsonMember(QStringView key, Setter setter)
{
    return {key, setter};
}

// Fills record fields from the members of one JSON object, in the order given.
// A value that is not an object leaves every field as missing.
template <class Record, class... Setters>
void readJsonMembers(Record &record, const JsonValue &object, MissingMember missing,
                     const JsonMemberBinding<Setters> &...bindings)
{
    auto read = [&](const auto &binding) {
        Text value = object.memberText(binding.key);
        if (!value && missing == MissingMember::NullText)
            value = QStringLiteral("(null)");
        std::invoke(binding.setter, record, std::as_const(value));
    };
    (read(bindings), ...);
}

} // namespace tide
