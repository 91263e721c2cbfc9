#include "service/SoapService.h"

#include "platform/Network.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QUrl>

namespace {

QByteArray charsetOf(const QByteArray &contentType)
{
    for (QByteArray part : contentType.split(';')) {
        part = part.trimmed();
        const qsizetype eq = part.indexOf('=');
        if (eq < 0 || part.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = part.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value.trimmed();
    }
    return {};
}

QString statusText(int status)
{
    if (status >= 500)
        return QStringLiteral("服务器错误");
    if (status >= 400)
        return QStringLiteral("请求错误");
    return QStringLiteral("意外的响应");
}

SoapError errorFor(QNetworkReply *reply, bool timedOut)
{
    SoapError error;
    error.networkError = reply->error();
    error.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    error.timedOut = timedOut;
    QString text;
    if (error.httpStatus != 0) {
        text = QStringLiteral("请求失败：%1 (%2)").arg(statusText(error.httpStatus)).arg(error.httpStatus);
    } else if (timedOut) {
        text = QStringLiteral("请求超时。");
    } else {
        switch (reply->error()) {
        case QNetworkReply::ConnectionRefusedError:
            text = QStringLiteral("未能连接到服务器。");
            break;
        case QNetworkReply::HostNotFoundError:
            text = QStringLiteral("未能找到使用指定主机名的服务器。");
            break;
        case QNetworkReply::RemoteHostClosedError:
            text = QStringLiteral("网络连接已中断。");
            break;
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
            text = QStringLiteral("似乎已断开与互联网的连接。");
            break;
        default:
            text = QStringLiteral("网络请求失败。");
        }
    }
    error.localizedDescription = text;
    error.description = text + QStringLiteral(" (") + reply->errorString() + u')';
    return error;
}

} // namespace

SoapService::SoapService(QNetworkAccessManager *manager)
    : m_manager(manager)
{
}

QNetworkRequest SoapService::CreatRequest(const QString &soapMessage) const
{
    Q_UNUSED(soapMessage); // the body travels beside the request
    QNetworkRequest request(QUrl(m_postUrl, QUrl::TolerantMode));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout((m_timeout != 0 ? m_timeout : defaultTimeoutSeconds) * 1000);
    if (m_soapAction)
        request.setRawHeader("SOAPAction", m_soapAction->toUtf8());
    request.setRawHeader("Content-Type", m_contentType.value_or(defaultContentType).toUtf8());
    request.setRawHeader("User-Agent", m_userAgent.value_or(defaultUserAgent).toUtf8());
    if (m_acceptEncoding)
        request.setRawHeader("Accept-Encoding", m_acceptEncoding->toUtf8());
    return request;
}

void SoapService::PostAsync(const QString &soapMessage, SuccessBlock Success, FailureBlock falure) const
{
    QNetworkAccessManager *manager = m_manager ? m_manager : tide::networkManager();
    QNetworkReply *reply = manager->post(CreatRequest(soapMessage), soapMessage.toUtf8());
    // The transfer time-out aborts a reply, which then reports
    // OperationCanceledError; nothing else here ever aborts one.
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, success = std::move(Success), failure = std::move(falure)] {
                         reply->deleteLater();
                         const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                         const bool timedOut = reply->error() == QNetworkReply::OperationCanceledError
                             || reply->error() == QNetworkReply::TimeoutError;
                         if (reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299) {
                             const QString text =
                                 decodeBody(reply->readAll(), reply->rawHeader("Content-Type"));
                             if (success)
                                 success(text);
                             return;
                         }
                         const SoapError error = errorFor(reply, timedOut && status == 0);
                         if (failure)
                             failure(error);
                     });
}

QString SoapService::decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}
