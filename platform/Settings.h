#pragma once
// The program's configuration: every value that is fixed for a deployment or
// must agree with the portal service. Loaded once from an INI file; every key
// the file lacks keeps its built-in default, which suits the simulated portal
// on 127.0.0.1.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <map>
#include <optional>

namespace tide {

class Settings
{
public:
    static Settings &instance();

    // Reads the file over the defaults. False, with *error saying why, when
    // the file cannot be read, holds no known setting, gives a value in a
    // form its key does not take (see checkValue), or its portal or push
    // server settings make no address the HTTP client can send to; the
    // settings are then left as they were.
    bool load(const QString &file, QString *error = nullptr);
    // Why a value is not usable for its key ("" when it is): "crypto/iv"
    // takes 16 bytes of text or 32 hexadecimal digits, "crypto/loginKeyPrefix"
    // 8 hexadecimal digits, "portal/port" and "push/port" a port number
    // from 1 to 65535, the web hosts ("store/host", "web/host"...) an http
    // or https address the HTTP client can send to, and
    // "browser/identityHosts" hosts, each "host" or "host:port",
    // "invite/alphabet" 32 different characters; other keys take any text. The reason names the key, not the value.
    static QString checkValue(const QString &key, const QString &value);
    // The initialisation vector a "crypto/iv" text gives: its 16 bytes, or
    // the 16 bytes its 32 hexadecimal digits spell; nothing for any other
    // text.
    static std::optional<QByteArray> ivFromText(const QString &text);
    // Back to the built-in defaults.
    void reset();
    QString loadedFile() const { return m_file; }

    // "group/name" keys as in the file.
    QString value(const QString &key) const;
    int intValue(const QString &key) const;
    void set(const QString &key, const QString &value);

    // Every key with its built-in default, in the file's order.
    static const std::vector<std::pair<QString, QString>> &defaults();
    // Whether the key is one of those.
    static bool isKnownKey(const QString &key);

    // Derived addresses.
    QUrl portalUrl() const;          // the SOAP endpoint
    QString serviceNamespace() const;
    QByteArray aesIv() const;        // 16 bytes; empty when the setting is not usable
    QString loginKeyPrefix() const;  // 8 hex digits
    QUrl pushTokenUrl() const;       // the token upload form
    QUrl storeLookupUrl() const;     // look-up with "?id=" filled in
    QString storeId() const;
    QUrl storePageUrl() const;       // ".../us/app/id" + store id
    QUrl payPageUrl() const;         // operator's web host + "/pay.html"
    QString inviteAlphabet() const;  // 32 symbols
    QStringList specialTopDomains() const;

    // The default location of the file: the user's config folder, else the
    // copy beside the program.
    static QString defaultFile();

private:
    Settings();
    std::map<QString, QString> m_values;
    QString m_file;
};

} // namespace tide
