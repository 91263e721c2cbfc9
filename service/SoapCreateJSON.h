#pragma once
// Request payloads: the arguments of a portal request as one JSON object,
// sent as it is on "up" and encrypted on "down" and "login".
//
// The key texts come from the caller (the request frame reads them from the
// key store), so this class keeps no state and reads nothing.
#include "platform/Text.h"

#include <QString>
#include <QVariantMap>

class SoapCreateJSON
{
public:
    // The dictionary's pretty-printed JSON text, not encrypted. Values are
    // texts, lists of dictionaries (the "record" arrays) and the other
    // JSON-expressible Qt values of tide::JsonValue::write; an empty text when
    // the dictionary holds anything else.
    static QString createMessageJSON(const QVariantMap &dictionary);

    // Base64 cipher text of the dictionary's JSON encrypted with the key text
    // (the value stored under the request's key name). An empty text when the
    // dictionary is not a valid JSON object, when there is no key text
    // (nothing is sent under a key nobody agreed on) or when the cipher fails.
    static QString createMessageJSON(const QVariantMap &dictionary, const tide::Text &keyText);

    // Base64 cipher text of a bare text. storedKeyText is the value stored
    // under keyName; when nothing is stored, the key name's own text is the
    // key text, as the portal expects. An empty text when there is no text.
    static QString createMessageString(const tide::Text &text, const QString &keyName,
                                       const tide::Text &storedKeyText);
};
