/*
 * Builds the POST for a request text, sends it with tide::HttpClient and turns the outcome into
 * one of two callbacks. A 2xx body is decoded by its declared charset; otherwise a SoapError is
 * built, its texts taken from the status class or from the kind of transport failure. The object's
 * fields shape only the request; once it is sent, the callbacks travel by themselves.
 */
#include "service/SoapService.h"

#include <QStringDecoder>
#include <QUrl>

namespace {

QByteArray charsetOf(const QByteArray &contentType)
{
    for (QByteArray part : contentType.split(';')) {
        part = part.trimmed();
        const qsizetype eq = part.indexOf('=');
        // Parameter names match case-insensitively; a part without "=" (the media type) is
        // skipped.
        if (eq < 0 || part.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = part.mid(eq + 1).trimmed();
        // Quotes are removed only when both ends have one, e.g. charset="GBK" gives GBK.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value.trimmed();
    }
    return {};
}

QString statusText(int status)
{
    // Checked from the top down, so 404 gives the client-error text. Anything below 300 that
    // reaches here, such as a 1xx, gets the unexpected-reply text.
    if (status >= 500)
        return QStringLiteral("服务器错误");
    if (status >= 400)
        return QStringLiteral("请求错误");
    if (status >= 300)
        return QStringLiteral("服务器地址已转移");
    return QStringLiteral("意外的响应");
}

QString failureText(tide::HttpError::Kind kind)
{
    using Kind = tide::HttpError::Kind;
    switch (kind) {
    case Kind::TimedOut:
        return QStringLiteral("请求超时");
    case Kind::ConnectionRefused:
        return QStringLiteral("未能连接到服务器。");
    case Kind::HostNotFound:
        return QStringLiteral("未能找到使用指定主机名的服务器。");
    case Kind::ClosedWithoutReply:
    case Kind::ClosedDuringReply:
        return QStringLiteral("网络连接已中断。");
    case Kind::NetworkUnreachable:
        return QStringLiteral("似乎已断开与互联网的连接。");
    case Kind::SecureChannelFailed:
        return QStringLiteral("未能与服务器建立安全连接。");
    case Kind::InvalidRequest:
    case Kind::BadReply:
    // These kinds have no text of their own and fall through to the generic one.
    case Kind::Other:
        break;
    }
    return QStringLiteral("网络请求失败。");
}

} // namespace

SoapError SoapService::errorFor(const tide::HttpError &error)
{
    SoapError result;
    result.timedOut = error.kind == tide::HttpError::Kind::TimedOut;
    result.localizedDescription = failureText(error.kind);
    result.description = result.localizedDescription + QStringLiteral(" (") + error.detail + u')';
    return result;
}

SoapError SoapService::errorForStatus(int status, const QByteArray &reason)
{
    SoapError result;
    result.httpStatus = status;
    // E.g. 503 gives "请求失败：服务器错误 (503)".
    result.localizedDescription = QStringLiteral("请求失败：%1 (%2)").arg(statusText(status)).arg(status);
    result.description = result.localizedDescription + QStringLiteral(" (HTTP %1 %2)").arg(status).arg(QString::fromLatin1(reason));
    return result;
}

tide::HttpRequest SoapService::CreatRequest(const QString &soapMessage) const
{
    tide::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(m_postUrl, QUrl::TolerantMode);
    // Converts seconds to milliseconds; a Timeout of 0 uses the 30-second default, i.e. 30000 ms.
    request.timeoutMs = qint64(m_timeout != 0 ? m_timeout : defaultTimeoutSeconds) * 1000;
    if (m_soapAction)
        request.headers.append({"SOAPAction", m_soapAction->toUtf8()});
    request.headers.append({"Content-Type", m_contentType.value_or(defaultContentType).toUtf8()});
    request.headers.append({"User-Agent", m_userAgent.value_or(defaultUserAgent).toUtf8()});
    if (m_acceptEncoding)
        request.headers.append({"Accept-Encoding", m_acceptEncoding->toUtf8()});
    // The body is UTF-8, matching the charset of the default Content-Type.
    request.body = soapMessage.toUtf8();
    return request;
}

void SoapService::PostAsync(const QString &soapMessage, SuccessBlock Success, FailureBlock falure) const
{
    send(CreatRequest(soapMessage), std::move(Success), std::move(falure));
}

void SoapService::send(const tide::HttpRequest &request, SuccessBlock Success, FailureBlock falure)
{
    tide::HttpClient::send(
        request,
        [success = Success, failure = falure](const tide::HttpResponse &reply) {
            if (reply.status >= 200 && reply.status <= 299) {
                if (success)
                    success(decodeBody(reply.body, reply.header("Content-Type")));
            } else if (failure) {
                failure(errorForStatus(reply.status, reply.reason));
            }
        },
        [failure = falure](const tide::HttpError &error) {
            if (failure)
                failure(errorFor(error));
        });
}

QString SoapService::decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        // A charset the system cannot decode gives an invalid decoder and falls through to UTF-8.
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}
