#include "navigation/CustomWebView.h"

#include "navigation/LogCategories.h"

#include <QPointer>
#include <QUrl>

CustomWebView::CustomWebView(QWidget *parent)
    : tide::WebView(parent)
{
}

bool CustomWebView::isSafeAddress(const QUrl &url, bool isMainFrame)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return true;
    if (scheme == QLatin1String("about"))
        return url.path() == QLatin1String("blank");
    if (!isMainFrame && (scheme == QLatin1String("data") || scheme == QLatin1String("blob")))
        return true;
    return false;
}

void CustomWebView::openAddress(const QUrl &url, const WebIdentity::Headers &identity)
{
    m_identityArmed = !identity.isEmpty();
    load(url, identity);
}

CustomWebView::RequestAnswer CustomWebView::interceptRequest(const Request &request)
{
    // Gives the identity to the main-frame requests that no page started.
    RequestAnswer answer;
    if (!m_identityToUnreferred || !request.isMainFrame)
        return answer;
    if (!request.initiator.isEmpty() && request.initiator.toString() != QLatin1String("null"))
        return answer; // started from a page: it carries a referrer
    const WebIdentity::Headers headers = WebIdentity::headersFor(request.url);
    if (headers.isEmpty())
        return answer;
    answer.headers = headers;
    m_identityUnderWay = true;
    return answer;
}

bool CustomWebView::acceptNavigationRequest(const QUrl &url, Navigation how, bool isMainFrame)
{
    if (!isSafeAddress(url, isMainFrame)) {
        qCDebug(lcWeb).noquote() << "browser: not opened, not a web address:" << url.toString();
        return false;
    }
    if (isMainFrame) {
        if (how == Navigation::Redirect) {
            if (m_identityUnderWay && !WebIdentity::mayCarryIdentity(url)) {
                // The request would take the identity along to another
                // host: load the new address on its own instead.
                m_identityUnderWay = false;
                m_identityArmed = false;
                qCDebug(lcWeb).noquote() << "browser: redirect leaves the operator's hosts, loaded afresh:"
                                         << url.toString();
                QPointer<CustomWebView> self(this);
                QMetaObject::invokeMethod(
                    this,
                    [self, url] {
                        if (self)
                            self->load(url);
                    },
                    Qt::QueuedConnection);
                return false;
            }
        } else {
            // A new main-frame navigation: it carries the identity only when
            // it is the opening that was given it.
            m_identityUnderWay = m_identityArmed;
            m_identityArmed = false;
        }
    }
    if (m_handler)
        return m_handler(url, how, isMainFrame);
    return true;
}
