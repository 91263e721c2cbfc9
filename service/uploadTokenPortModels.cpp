#include "service/uploadTokenPortModels.h"

#include "platform/DeviceInfo.h"
#include "platform/Settings.h"
#include "service/SoapService.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

#include <QUrl>

QByteArray uploadTokenPortModels::formBody(const QString &token)
{
    auto stored = [](const char *key) {
        return tide::formatObject(BVEncryptionKeyStore::encrytionKeyStoreFindWith(QString::fromLatin1(key)));
    };
    const std::pair<const char *, QString> fields[] = {
        {"imei", stored(tide::keys::IDFA)},
        {"usertel", stored(tide::keys::userKey)},
        {"token", token},
        {"softversion", tide::DeviceInfo::systemVersion()},
        {"brand", tide::DeviceInfo::localizedModel()},
    };
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += name;
        body += '=';
        body += QUrl::toPercentEncoding(value);
    }
    return body;
}

void uploadTokenPortModels::uploadTokenWithTokenData(const QString &tokenData, PortSuccessBlock<QString> andSuccess,
                                                     PortFailureBlock andFalure)
{
    // The program's one HTTP client, as the portal's requests use it, with
    // the form's own content type.
    SoapService service;
    service.setPostUrl(tide::Settings::instance().pushTokenUrl().toString());
    service.setContentType(QStringLiteral("application/x-www-form-urlencoded"));
    service.PostAsync(
        QString::fromLatin1(formBody(tokenData)),
        [andSuccess](const QString &reply) {
            if (andSuccess)
                andSuccess(reply);
        },
        [andFalure](const SoapError &error) {
            if (andFalure)
                andFalure(error.localizedDescription);
        });
}
