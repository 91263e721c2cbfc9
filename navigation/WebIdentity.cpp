/*
 * Decides whether a request URL may carry the two identity headers, and builds them. headersFor
 * first asks mayCarryIdentity, which needs an http or https URL and tests each entry of the
 * comma-separated setting with hostMatches. Only when an entry matches are the stored user key and
 * IDFA each passed through headerValue. headerValue hands the text to
 * SoapCreateJSON::createMessageString with the configured header key and the key-store entry named
 * by another setting.
 */
#include "navigation/WebIdentity.h"

#include "navigation/WebAddress.h"
#include "platform/Settings.h"
#include "service/SoapCreateJSON.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

const QByteArray WebIdentity::kPhoneHeader = QByteArrayLiteral("web_private_key");
const QByteArray WebIdentity::kDeviceHeader = QByteArrayLiteral("web_private_key2");

namespace {
int portOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}
} // namespace

QStringList WebIdentity::identityHosts()
{
    QStringList hosts;
    const QString setting = tide::Settings::instance().value(QStringLiteral("browser/identityHosts"));
    for (const QString &entry : setting.split(u',', Qt::SkipEmptyParts)) {
        const QString trimmed = entry.trimmed();
        if (!trimmed.isEmpty())
            hosts << trimmed;
    }
    return hosts;
}

bool WebIdentity::hostMatches(const QString &entry, const QUrl &url)
{
    // The entry read as the authority of an address: "[::1]:8080" and
    // host names with capitals come out as the URL's own host does.
    const QUrl named(QStringLiteral("http://") + entry.trimmed() + QLatin1Char('/'), QUrl::StrictMode);
    // Entries with user info, a path, or no host are refused, so "user@host" or "host/x" never
    // match.
    if (!named.isValid() || named.host().isEmpty() || !named.userInfo().isEmpty() || named.path() != QLatin1String("/"))
        return false;
    // The hosts must be equal, so an entry "host" does not cover "sub.host".
    if (named.host() != url.host())
        return false;
    return named.port() < 0 || named.port() == portOf(url);
}

bool WebIdentity::mayCarryIdentity(const QUrl &url)
{
    if (!WebAddress::isWeb(url))
        return false;
    for (const QString &entry : identityHosts()) {
        if (hostMatches(entry, url))
            return true;
    }
    return false;
}

QString WebIdentity::headerValue(const tide::Text &plainText)
{
    const tide::Settings &settings = tide::Settings::instance();
    const QString keyName = settings.value(QStringLiteral("browser/headerKeyName"));
    const tide::Text stored = BVEncryptionKeyStore::encrytionKeyStoreFindWith(keyName);
    return SoapCreateJSON::createMessageString(plainText, settings.value(QStringLiteral("browser/headerKey")), stored);
}

WebIdentity::Headers WebIdentity::headersFor(const QUrl &url)
{
    if (!mayCarryIdentity(url))
        return {};
    const tide::Text phone = BVEncryptionKeyStore::stored(tide::keys::userKey);
    const tide::Text device = BVEncryptionKeyStore::stored(tide::keys::IDFA);
    return {{kPhoneHeader, headerValue(phone).toUtf8()}, {kDeviceHeader, headerValue(device).toUtf8()}};
}
