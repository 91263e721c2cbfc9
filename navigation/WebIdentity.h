#pragma once
// The subscriber's identity in the in-app browsers: the headers
// "web_private_key" (the phone number) and "web_private_key2" (the device
// identifier), each encrypted under the web-header key (AES-128-CBC with the
// payload cipher's IV, in Base64). They go only to the operator's own web
// hosts, the setting "browser/identityHosts": a comma-separated list of
// "host" (any port of that host, as cookies see a host) or "host:port".
// Plain text work, no web engine: the browsers ask here before they load.
#include "platform/Text.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <utility>

class WebIdentity
{
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    static const QByteArray kPhoneHeader;  // "web_private_key"
    static const QByteArray kDeviceHeader; // "web_private_key2"

    // The entries of the setting that name a host, as written.
    static QStringList identityHosts();
    // Whether one entry ("host" or "host:port") names the address's host.
    static bool hostMatches(const QString &entry, const QUrl &url);
    // Whether the identity may go with a request for this address: a web
    // address (http, https) whose host is one of the identity hosts.
    static bool mayCarryIdentity(const QUrl &url);

    // The value of an identity header: the text encrypted under the
    // web-header key (the key store's entry named by "browser/headerKeyName",
    // else the built-in "browser/headerKey"), in Base64; "" for no text.
    static QString headerValue(const tide::Text &plainText);

    // The two headers for a request of this address, with the stored phone
    // number and device identifier; none when the address may not carry them.
    static Headers headersFor(const QUrl &url);
};
