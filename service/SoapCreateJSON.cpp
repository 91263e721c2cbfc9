/*
 * Turns request arguments into the text sent as a parameter, encrypting it with the caller's key
 * text when one is given. Every failure comes back as an empty text rather than an error.
 */
#include "service/SoapCreateJSON.h"

#include "service/JsonValue.h"
#include "service/NSDataAES256.h"

QString SoapCreateJSON::createMessageJSON(const QVariantMap &dictionary)
{
    return tide::JsonValue::write(dictionary, /*pretty=*/true).value_or(QStringLiteral(""));
}

QString SoapCreateJSON::createMessageJSON(const QVariantMap &dictionary, const tide::Text &keyText)
{
    const tide::Text json = tide::JsonValue::write(dictionary, /*pretty=*/true);
    if (!json || !keyText)
        return QStringLiteral("");
    return NSDataAES256::AES256EncryptWithPlainText(*json, *keyText).value_or(QStringLiteral(""));
}

QString SoapCreateJSON::createMessageString(const tide::Text &text, const QString &keyName,
                                            const tide::Text &storedKeyText)
{
    if (!text)
        return QStringLiteral("");
    // A stored key wins; only when none is stored does the name itself serve as the key.
    const QString key = storedKeyText ? *storedKeyText : keyName;
    return NSDataAES256::AES256EncryptWithPlainText(*text, key).value_or(QStringLiteral(""));
}
