/*
 * Posts the push token as a URL-encoded form through SoapService::send rather than a portal
 * request. formBody writes five fields in fixed order, taking two of them from the key store and
 * two from device info. The success callback gets the server's answer as text, and the failure
 * callback gets the error's localized description.
 */
#include "service/uploadTokenPortModels.h"

#include "platform/Settings.h"
#include "platform/services/DeviceInfo.h"
#include "service/SoapService.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

#include <QUrl>

QByteArray uploadTokenPortModels::formBody(const QString &token)
{
    // The key-store values go through tide::formatObject, so an absent one still yields a text.
    auto stored = [](const char *key) { return tide::formatObject(BVEncryptionKeyStore::stored(key)); };
    const std::pair<const char *, QString> fields[] = {
        {"imei", stored(tide::keys::IDFA)},
        {"usertel", stored(tide::keys::userKey)},
        {"token", token},
        {"softversion", tide::DeviceInfo::systemVersion()},
        {"brand", tide::DeviceInfo::localizedModel()},
    };
    QByteArray body;
    // Pairs are joined by "&" only between them: a token "a b" becomes "token=a%20b" after
    // "imei=…&usertel=…&" and before "&softversion=…".
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        // Names are written unencoded; they are fixed literals.
        body += name;
        body += '=';
        body += QUrl::toPercentEncoding(value);
    }
    return body;
}

void uploadTokenPortModels::uploadTokenWithTokenData(const QString &tokenData, PortSuccessBlock<QString> andSuccess,
                                                     PortFailureBlock andFalure)
{
    // A plain form: no header of the program's own but the form's type.
    tide::HttpRequest request;
    request.method = "POST";
    request.url = tide::Settings::instance().pushTokenUrl();
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = formBody(tokenData);
    SoapService::send(
        request,
        [andSuccess](const QString &reply) {
            if (andSuccess)
                andSuccess(reply);
        },
        [andFalure](const SoapError &error) {
            if (andFalure)
                andFalure(error.localizedDescription);
        });
}
