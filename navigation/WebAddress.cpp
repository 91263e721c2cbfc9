/*
 * Turns stored or typed address text into a QUrl for the in-app browsers, and escapes search text.
 * forOpening takes a record's non-blank order code first and parses it tolerantly; only without
 * one does it use the typed text, which gets spaces as %20 and goes through escapeAddress before a
 * strict parse. opensWebAddress runs forOpening and then applies isWeb to what comes back.
 */
#include "navigation/WebAddress.h"

#include "common/NSStringAddition.h"

#include <cctype>

bool WebAddress::isBlank(const tide::Text &address)
{
    return NSStringAddition::isEmpty(address);
}

bool WebAddress::isWeb(const QUrl &url)
{
    // URLs without a host fail before the scheme is looked at, so a valid mailto: address is
    // rejected.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QByteArray WebAddress::escapeAddress(const QString &text)
{
    static const QByteArray kept = QByteArrayLiteral("-._~!#$&'()*+,/:;=?@[]");
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (int i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kept.contains(c);
        // A percent sign is kept only when two hex digits follow: "%41" stays as it is, while "%4"
        // or "%zz" has its "%" escaped, giving "%254" or "%25zz".
        const bool escape = c == '%' && i + 2 < utf8.size() && isxdigit(uchar(utf8[i + 1])) && isxdigit(uchar(utf8[i + 2]));
        if (plain || escape) {
            out += c;
        } else {
            out += '%';
            // Every other byte, each byte of a multi-byte UTF-8 character included, becomes %XX in
            // upper case: "é" (C3 A9) gives "%C3%A9", and byte 0x0A is padded to "%0A".
            out += QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper();
        }
    }
    return out;
}

std::optional<QUrl> WebAddress::forOpening(const std::optional<ManageDatasPort> &browserDatas, const tide::Text &URLStr)
{
    QUrl url;
    if (browserDatas && !isBlank(browserDatas->manageOrdercode)) {
        url = QUrl(*browserDatas->manageOrdercode, QUrl::TolerantMode);
    } else if (!isBlank(URLStr)) {
        QString text = *URLStr;
        text.replace(QLatin1Char(' '), QLatin1String("%20"));
        url = QUrl::fromEncoded(escapeAddress(text), QUrl::StrictMode);
    } else {
        return std::nullopt;
    }
    // A web address written without its scheme ("www.example.com/...") is
    // opened over http, as the address bar of a browser would.
    if (url.isValid() && url.scheme().isEmpty() && url.toString().startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        url = QUrl(QStringLiteral("http://") + url.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    // This can still be an invalid or host-less QUrl; opensWebAddress screens it with isWeb.
    return url;
}

bool WebAddress::opensWebAddress(const std::optional<ManageDatasPort> &browserDatas, const tide::Text &URLStr)
{
    const std::optional<QUrl> url = forOpening(browserDatas, URLStr);
    return url && isWeb(*url);
}

QString WebAddress::escapeSearchText(const QString &text)
{
    // Each of them would end the value, start another key or a fragment, or
    // read as an escape or a blank.
    static const QString special = QStringLiteral("%&#+=;?");
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (special.contains(c))
            out += QLatin1Char('%') + QString::number(c.unicode(), 16).toUpper();
        else
            out += c;
    }
    return out;
}
