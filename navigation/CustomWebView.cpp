#include "navigation/CustomWebView.h"

#include "navigation/WebLog.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineHttpRequest>
#include <QWebEngineUrlRequestInterceptor>

namespace {
// Gives the identity to the main-frame requests that no page started.
class UnreferredIdentity : public QWebEngineUrlRequestInterceptor
{
public:
    explicit UnreferredIdentity(CustomWebPage *page)
        : QWebEngineUrlRequestInterceptor(page)
        , m_page(page)
    {
    }
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
            return;
        if (!info.initiator().isEmpty() && info.initiator().toString() != QLatin1String("null"))
            return; // started from a page: it carries a referrer
        const WebIdentity::Headers headers = WebIdentity::headersFor(info.requestUrl());
        if (headers.isEmpty())
            return;
        for (const auto &[name, value] : headers)
            info.setHttpHeader(name, value);
        if (m_page)
            m_page->identityAdded();
    }

private:
    QPointer<CustomWebPage> m_page;
};
} // namespace

CustomWebPage::CustomWebPage(QObject *parent)
    : QWebEnginePage(parent)
{
}

bool CustomWebPage::isSafeAddress(const QUrl &url, bool isMainFrame)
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

void CustomWebPage::openAddress(const QUrl &url, const WebIdentity::Headers &identity)
{
    if (identity.isEmpty()) {
        m_identityArmed = false;
        load(url);
        return;
    }
    QWebEngineHttpRequest request(url);
    for (const auto &[name, value] : identity)
        request.setHeader(name, value);
    m_identityArmed = true;
    load(request);
}

void CustomWebPage::giveIdentityToUnreferredRequests()
{
    if (m_interceptor)
        return;
    m_interceptor = new UnreferredIdentity(this);
    setUrlRequestInterceptor(m_interceptor);
}

bool CustomWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (!isSafeAddress(url, isMainFrame)) {
        qCDebug(lcWeb).noquote() << "browser: not opened, not a web address:" << url.toString();
        return false;
    }
    if (isMainFrame) {
        if (type == NavigationTypeRedirect) {
            if (m_identityUnderWay && !WebIdentity::mayCarryIdentity(url)) {
                // The request would take the identity along to another
                // host: load the new address on its own instead.
                m_identityUnderWay = false;
                m_identityArmed = false;
                qCDebug(lcWeb).noquote() << "browser: redirect leaves the operator's hosts, loaded afresh:"
                                         << url.toString();
                QPointer<CustomWebPage> self(this);
                QTimer::singleShot(0, this, [self, url] {
                    if (self)
                        self->load(url);
                });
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
        return m_handler(url, type, isMainFrame);
    return true;
}

CustomWebView::CustomWebView(QWidget *parent)
    : QWebEngineView(parent)
    , m_page(new CustomWebPage(this))
{
    setPage(m_page);
}

CustomWebView::~CustomWebView()
{
    // The page goes first, while the view that shows it is still whole:
    // deleted later among the view's children, it can hang in its own
    // destructor.
    delete m_page;
    m_page = nullptr;
}
