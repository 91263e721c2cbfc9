#pragma once
// Posts a request text to the portal service and hands back the reply text or
// the error, on the main thread.
//
// One object per request: give it the endpoint, post. The pending request
// keeps what it needs by itself, so the object may go once PostAsync has
// returned. Exactly one of the two callbacks runs for each post. Nothing is
// logged, retried or queued; posts may overlap. Each post goes out once
// (tide::HttpClient): a connection that closes before the reply is a
// failure, and a redirect is a failure too, never followed.
#include "platform/Text.h"
#include "platform/net/HttpClient.h"

#include <QString>
#include <functional>

// What a failed post reports.
struct SoapError
{
    int httpStatus = 0; // 0 when no reply arrived
    bool timedOut = false;
    // The message shown to the user, in the app's own words.
    QString localizedDescription;
    // The message with the transport's own diagnosis appended.
    QString description;
};

class SoapService
{
public:
    using SuccessBlock = std::function<void(const QString &replyText)>;
    using FailureBlock = std::function<void(const SoapError &error)>;

    static constexpr int defaultTimeoutSeconds = 30;
    static inline const QString defaultContentType = QStringLiteral("text/xml;charset=UTF-8");
    static inline const QString defaultUserAgent = QStringLiteral("IOS App (power by dasquin)");

    void setPostUrl(const QString &url) { m_postUrl = url; }
    const QString &PostUrl() const { return m_postUrl; }

    // Overrides; no request sets them, every request goes out with the
    // defaults. A Timeout of 0 means not set.
    void setSoapAction(const tide::Text &value) { m_soapAction = value; }
    void setUserAgent(const tide::Text &value) { m_userAgent = value; }
    void setContentType(const tide::Text &value) { m_contentType = value; }
    void setAcceptEncoding(const tide::Text &value) { m_acceptEncoding = value; }
    void setTimeout(int seconds) { m_timeout = seconds; }
    const tide::Text &SoapAction() const { return m_soapAction; }
    const tide::Text &UserAgent() const { return m_userAgent; }
    const tide::Text &ContentType() const { return m_contentType; }
    const tide::Text &AcceptEncoding() const { return m_acceptEncoding; }
    int Timeout() const { return m_timeout; }

    // The HTTP request for a request text: POST to the endpoint, the
    // time-out, the headers, and the request text's UTF-8 form as the body.
    // Nothing is ever answered from a cache.
    tide::HttpRequest CreatRequest(const QString &soapMessage) const;

    // Returns at once; one of the callbacks runs later on the main thread.
    void PostAsync(const QString &soapMessage, SuccessBlock Success, FailureBlock falure) const;

    // The transport on its own, for the requests to the operator's other
    // servers (the push-token form): sends the request once and hands back
    // the body of a 2xx reply as text (decodeBody), or the error in the
    // app's words; any other status, a redirect included, is an error.
    static void send(const tide::HttpRequest &request, SuccessBlock Success, FailureBlock falure);

    // What a failed exchange, or a reply with a status outside 2xx, reports.
    static SoapError errorFor(const tide::HttpError &error);
    static SoapError errorForStatus(int status, const QByteArray &reason);

    // A reply body as text in the character set a Content-Type value declares;
    // UTF-8 when it declares none or one this system does not know.
    static QString decodeBody(const QByteArray &body, const QByteArray &contentType);

private:
    QString m_postUrl;
    tide::Text m_soapAction;
    tide::Text m_userAgent;
    tide::Text m_contentType;
    tide::Text m_acceptEncoding;
    int m_timeout = 0;
};
