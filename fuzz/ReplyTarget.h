#pragma once
// The reply path as one function over arbitrary bytes, for the fuzzer and for
// the replay of its seeds in the ordinary tests: the XML walk, Base64 decoding,
// decryption, JSON parsing and the conversion of JSON into records shaped like
// the package-balance reply and the list replies.
//
// Returns false when a property that must hold for every input does not:
// Base64 and the cipher round-trip, and compact JSON parses back to the same
// value. Crashes, leaks and undefined behaviour are the sanitizers' to find.
#include "platform/Text.h"
#include "service/JsonValue.h"
#include "service/NSDataAES256.h"
#include "service/SoapXmlParseHelper.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tide::fuzz {

// The session key the seed replies are encrypted with.
inline const QString &replyKey()
{
    static const QString key = QStringLiteral("Kq3vP9xZ2mL7wR4t");
    return key;
}

struct Item
{
    Text type, scope, id, name, allUse, hasUse, remainUse, unit, beginTime, endTime, remark, enable;
};

struct Totals
{
    Text allUse, hasUse, payBeginTime, payEndTime, remainUse, time, todayUse, unit;
    std::vector<Item> items;
    long long voiceTotal = 0, smsTotal = 0;
};

inline Item readItem(const JsonValue &object)
{
    Item item;
    auto set = [](Text Item::*field) { return [field](Item &i, const Text &v) { i.*field = v; }; };
    readJsonMembers(item, object, MissingMember::NullText, jsonMember(u"type", set(&Item::type)),
                    jsonMember(u"scope", set(&Item::scope)), jsonMember(u"id", set(&Item::id)),
                    jsonMember(u"name", set(&Item::name)), jsonMember(u"alluse", set(&Item::allUse)),
                    jsonMember(u"hasuse", set(&Item::hasUse)), jsonMember(u"remainuse", set(&Item::remainUse)),
                    jsonMember(u"unit", set(&Item::unit)), jsonMember(u"begintime", set(&Item::beginTime)),
                    jsonMember(u"endtime", set(&Item::endTime)), jsonMember(u"remark", set(&Item::remark)),
                    jsonMember(u"enable", set(&Item::enable)));
    return item;
}

// JSON into records: an object as the package-balance totals with its
// "pitems", an array as a list of rows.
inline void convert(const JsonValue &json)
{
    if (json.isObject()) {
        Totals totals;
        auto set = [](Text Totals::*field) { return [field](Totals &t, const Text &v) { t.*field = v; }; };
        readJsonMembers(totals, json, MissingMember::Absent, jsonMember(u"alluse", set(&Totals::allUse)),
                        jsonMember(u"hasuse", set(&Totals::hasUse)),
                        jsonMember(u"paybegintime", set(&Totals::payBeginTime)),
                        jsonMember(u"payendtime", set(&Totals::payEndTime)),
                        jsonMember(u"remainuse", set(&Totals::remainUse)), jsonMember(u"time", set(&Totals::time)),
                        jsonMember(u"todayuse", set(&Totals::todayUse)), jsonMember(u"unit", set(&Totals::unit)));
        if (const JsonValue *items = json.member(u"pitems")) {
            for (const JsonValue &element : items->elements()) {
                Item item = readItem(element);
                const int type = intValue(formatObject(item.type));
                if (type == 20)
                    totals.voiceTotal += intValue(formatObject(item.allUse));
                else if (type == 30)
                    totals.smsTotal += intValue(formatObject(item.allUse));
                else if (type >= 0 && type <= 19)
                    totals.items.push_back(std::move(item));
            }
        }
    } else {
        std::vector<Item> rows;
        for (const JsonValue &element : json.elements())
            rows.push_back(readItem(element));
    }
}

// Parses JSON, converts it, and checks that its compact text reads back alike.
inline bool jsonHolds(const Text &text)
{
    const auto json = JsonValue::parse(text);
    if (!json)
        return true;
    convert(*json);
    return JsonValue::parse(Text(json->toJson())) == json;
}

// Decrypts a message as a "down" reply and goes on with its JSON.
inline bool cipherHolds(const Text &message)
{
    const auto data = NSDataAES256::dataWithBase64EncodedString(message);
    if (!data)
        return true;
    const QString canonical = NSDataAES256::base64Encoding(*data);
    if (NSDataAES256::dataWithBase64EncodedString(canonical) != data)
        return false;
    const Text plain = NSDataAES256::AES256DecryptWithCiphertext(message, replyKey());
    if (!plain)
        return true;
    // CBC with a fixed key and vector: valid plain text encrypts back to the
    // very same bytes.
    if (NSDataAES256::AES256EncryptWithPlainText(*plain, replyKey()) != canonical)
        return false;
    return jsonHolds(plain);
}

inline bool replyHolds(const std::optional<SOAPXMLData> &record)
{
    if (!record)
        return true;
    const Text &message = record->SOAPXMLDataMessage();
    // "up" and "login" replies carry plain JSON, "down" replies cipher text.
    return jsonHolds(message) && cipherHolds(message);
}

inline bool replyPathHolds(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    bool ok = replyHolds(SoapXmlParseHelper::SoapMessageResultXml(bytes));
    ok = replyHolds(SoapXmlParseHelper::SoapMessageResultXml(text)) && ok;
    ok = cipherHolds(text) && ok;
    const auto json = JsonValue::parse(QByteArrayView(bytes));
    if (json) {
        convert(*json);
        ok = JsonValue::parse(Text(json->toJson())) == json && ok;
    }
    return ok;
}

} // namespace tide::fuzz
