#include "platform/Settings.h"

#include "platform/LogCategories.h"
#include "platform/net/HttpClient.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace tide {

const std::vector<std::pair<QString, QString>> &Settings::defaults()
{
    static const std::vector<std::pair<QString, QString>> table = {
        // The portal service.
        {"portal/scheme", "http"},
        {"portal/host", "127.0.0.1"},
        {"portal/port", "4555"},
        {"portal/path", "/portalServer/services/PortalService"},
        {"portal/namespace", "http://service.portal.yunze.example"},
        // Shared with the portal: the payload cipher's initialisation vector
        // (16 bytes of text, or 32 hex digits) and the fixed part of the login
        // key (8 hex digits).
        {"crypto/iv", "Yz7tIdE0wAvE2q1c"},
        {"crypto/loginKeyPrefix", "5e1d7a3c"},
        // The push server's token upload.
        {"push/host", "127.0.0.1"},
        {"push/port", "5551"},
        {"push/path", "/iosPush/putiostoken.do"},
        // The store: version look-up and the program's store page.
        {"store/lookupHost", "http://127.0.0.1:4555"},
        {"store/host", "http://127.0.0.1:4555"},
        {"store/id", "987654321"},
        // The operator's web host (pay page "/pay.html").
        {"web/host", "http://127.0.0.1:4555"},
        {"web/payPath", "/pay.html"},
        // The built-in search engines' hosts.
        {"search/baiduHost", "http://127.0.0.1:4555"},
        {"search/sogouHost", "http://127.0.0.1:4555"},
        // Invitation codes: 32 symbols in the order the portal reads them.
        {"invite/alphabet", "8KXM2QWD5RTZ3YHN6PFV7JCG9BSLA4UE"},
        // Top domains whose history icons are looked up by full host name.
        {"domains/specialTop", "yunze.example,portal.example"},
        // The in-app browser's identity headers: key-store name and built-in
        // key (the key's own name, as the operator's pages read it), and the
        // hosts they go to: the operator's web host, which serves the pay page.
        {"browser/headerKeyName", "web_aes_code_key"},
        {"browser/headerKey", "web_aes_code_key"},
        {"browser/identityHosts", "127.0.0.1:4555"},
        // The usage-analytics and sharing kits.
        {"kits/appKey", "5a1b2c3d4e5f60718293a4b5"},
        {"kits/wechatAppId", "wx1a2b3c4d5e6f7a8b"},
        {"kits/qqAppId", "100424468"},
        {"kits/qqAppKey", "c7394704798a158208a74ab60104f0ba"},
        {"kits/installed", ""},
        // The phone system the screens lay out for (7.0 and later leave room
        // for a 20-point status bar).
        {"device/systemVersion", "8.0"},
        // Whether the text-message composer can send ("1") on this machine.
        {"device/canSendText", "1"},
        // Traffic metering: interface-name prefixes counted as Wi-Fi and as
        // cellular; loopback ("lo") is never counted.
        {"metering/wifiPrefixes", "en,wl,eth"},
        {"metering/cellularPrefixes", "pdp_ip,ww,rmnet,ppp"},
        // Packages tab, order page and promotion pages: the outside web site
        // the package and promotion descriptions are shown against.
        {"packages/descriptionBase", "http://www.example.com/"},
    };
    return table;
}

Settings &Settings::instance()
{
    static Settings settings;
    return settings;
}

Settings::Settings()
{
    reset();
}

void Settings::reset()
{
    m_values.clear();
    for (const auto &[key, value] : defaults())
        m_values[key] = value;
    m_file.clear();
}

bool Settings::load(const QString &file, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QFileInfo info(file);
    if (!info.isFile() || !info.isReadable())
        return fail(QStringLiteral("it cannot be read"));
    // QSettings keeps what it parsed per file name and, on a second reading of
    // an unchanged file, forgets that the first reading failed. Each load
    // therefore parses a private copy under a name never used before.
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("it cannot be read"));
    const QByteArray bytes = source.readAll();
    // Without a usable temporary folder the file itself is parsed: only a
    // second load in the same run could then see the stale parse.
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/tide-settings-XXXXXX.conf"));
    const bool copied = copy.open() && copy.write(bytes) == bytes.size() && copy.flush();
    QSettings ini(copied ? copy.fileName() : info.absoluteFilePath(), QSettings::IniFormat);
    // The file is parsed on first use: list the keys before asking how it went.
    const QStringList keys = ini.allKeys();
    if (ini.status() != QSettings::NoError)
        return fail(QStringLiteral("it is not a settings file: a line is neither a [section], a key=value nor a ;comment"));
    std::map<QString, QString> read;
    QStringList unknown;
    for (const QString &key : keys) {
        const QVariant v = ini.value(key);
        // QSettings splits "a,b" into a list; keep the text as written.
        const QString text = v.typeId() == QMetaType::QStringList ? v.toStringList().join(u',') : v.toString();
        if (!isKnownKey(key)) {
            unknown.append(key);
            continue;
        }
        const QString why = checkValue(key, text);
        if (!why.isEmpty())
            return fail(why);
        read[key] = text;
    }
    if (read.empty())
        return fail(QStringLiteral("it holds no setting this program knows"));
    // The portal's and the push server's addresses are put together from
    // several keys: they must make addresses the client can send to.
    Settings merged;
    merged.m_values = m_values;
    for (const auto &[key, value] : read)
        merged.m_values[key] = value;
    if (const QString why = HttpClient::checkAddress(merged.portalUrl()); !why.isEmpty())
        return fail(QStringLiteral("portal/scheme, portal/host, portal/port and portal/path make no usable address: %1")
                        .arg(why));
    if (const QString why = HttpClient::checkAddress(merged.pushTokenUrl()); !why.isEmpty())
        return fail(QStringLiteral("push/host, push/port and push/path make no usable address: %1").arg(why));
    if (!unknown.isEmpty())
        qCWarning(lcConfig).noquote() << "settings: unknown keys in" << info.absoluteFilePath()
                                      << "were ignored:" << unknown.join(QStringLiteral(", "));
    for (auto &[key, value] : read)
        m_values[key] = value;
    m_file = info.absoluteFilePath();
    return true;
}

bool Settings::isKnownKey(const QString &key)
{
    for (const auto &entry : defaults())
        if (entry.first == key)
            return true;
    return false;
}

std::optional<QByteArray> Settings::ivFromText(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() == 16)
        return bytes;
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    if (hex.match(text).hasMatch())
        return QByteArray::fromHex(bytes);
    return std::nullopt;
}

namespace {

// The keys whose value is a web address (scheme, host, maybe a port and a
// path), the start of the addresses made of it.
bool isAddressKey(const QString &key)
{
    static const QStringList keys = {"store/lookupHost", "store/host",       "web/host",
                                     "search/baiduHost", "search/sogouHost", "packages/descriptionBase"};
    return keys.contains(key);
}

// Whether the text is a port number as the file must write it: decimal
// digits for 1 to 65535.
bool isPort(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(text).hasMatch())
        return false;
    const int port = text.toInt();
    return port >= 1 && port <= 65535;
}

// Whether the text is a host with its port when it has one ("host",
// "host:port", "[::1]:port"), read as the authority of an address.
bool isHostAndPort(const QString &text)
{
    const QUrl url(QStringLiteral("http://") + text + QLatin1Char('/'), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() && url.path() == QLatin1String("/")
        && url.port() != 0;
}

// Whether the text is an invitation-code alphabet: 32 characters, each a
// digit's symbol of its own.
bool isInviteAlphabet(const QString &text)
{
    if (text.size() != 32)
        return false;
    for (const QChar c : text) {
        if (c.isSurrogate() || text.count(c) != 1)
            return false;
    }
    return true;
}

} // namespace

QString Settings::checkValue(const QString &key, const QString &value)
{
    if ((key == QLatin1String("portal/port") || key == QLatin1String("push/port")) && !isPort(value))
        return QStringLiteral("%1 must be a port number from 1 to 65535").arg(key);
    if (isAddressKey(key)) {
        if (const QString why = HttpClient::checkAddress(QUrl(value)); !why.isEmpty())
            return QStringLiteral("%1 must be an http or https address: %2").arg(key, why);
    }
    if (key == QLatin1String("browser/identityHosts")) {
        for (const QString &entry : value.split(u',', Qt::SkipEmptyParts)) {
            if (!entry.trimmed().isEmpty() && !isHostAndPort(entry.trimmed()))
                return QStringLiteral("browser/identityHosts must list hosts, each \"host\" or \"host:port\" with a "
                                      "port number from 1 to 65535");
        }
    }
    if (key == QLatin1String("crypto/iv") && !ivFromText(value))
        return QStringLiteral("crypto/iv must be 16 bytes of text or 32 hexadecimal digits; it has %1 bytes")
            .arg(value.toUtf8().size());
    if (key == QLatin1String("invite/alphabet") && !isInviteAlphabet(value))
        return QStringLiteral("invite/alphabet must be 32 different characters, the portal's invitation-code symbols "
                              "in its order");
    static const QRegularExpression prefix(QStringLiteral("^[0-9A-Fa-f]{8}$"));
    if (key == QLatin1String("crypto/loginKeyPrefix") && !prefix.match(value).hasMatch())
        return QStringLiteral("crypto/loginKeyPrefix must be 8 hexadecimal digits");
    return QString();
}

QString Settings::value(const QString &key) const
{
    const auto it = m_values.find(key);
    return it == m_values.end() ? QString() : it->second;
}

int Settings::intValue(const QString &key) const
{
    return value(key).toInt();
}

void Settings::set(const QString &key, const QString &value)
{
    m_values[key] = value;
}

QUrl Settings::portalUrl() const
{
    QUrl url;
    url.setScheme(value("portal/scheme"));
    url.setHost(value("portal/host"));
    url.setPort(intValue("portal/port"));
    url.setPath(value("portal/path"));
    return url;
}

QString Settings::serviceNamespace() const
{
    return value("portal/namespace");
}

QByteArray Settings::aesIv() const
{
    return ivFromText(value("crypto/iv")).value_or(QByteArray());
}

QString Settings::loginKeyPrefix() const
{
    return value("crypto/loginKeyPrefix");
}

QUrl Settings::pushTokenUrl() const
{
    QUrl url;
    url.setScheme("http");
    url.setHost(value("push/host"));
    url.setPort(intValue("push/port"));
    url.setPath(value("push/path"));
    return url;
}

QUrl Settings::storeLookupUrl() const
{
    QUrl url(value("store/lookupHost") + "/lookup");
    url.setQuery("id=" + storeId());
    return url;
}

QString Settings::storeId() const
{
    return value("store/id");
}

QUrl Settings::storePageUrl() const
{
    return QUrl(value("store/host") + "/us/app/id" + storeId());
}

QUrl Settings::payPageUrl() const
{
    return QUrl(value("web/host") + value("web/payPath"));
}

QString Settings::inviteAlphabet() const
{
    return value("invite/alphabet");
}

QStringList Settings::specialTopDomains() const
{
    return value("domains/specialTop").split(u',', Qt::SkipEmptyParts);
}

QString Settings::defaultFile()
{
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/tide/tide.conf";
    if (QFileInfo::exists(user))
        return user;
    return QCoreApplication::applicationDirPath() + "/tide.conf";
}

} // namespace tide
