#pragma once
// The browsers' page view, and the page behind it. The page asks its owner
// before every navigation (the owner refreshes its bars and may refuse an
// address whose scheme is not for the web) and reports pages that want to
// play a video full screen.
//
// The subscriber's identity (WebIdentity) rides only on requests for the
// operator's hosts: an opening gives it to its first request when its
// address may carry it, the second browser page to every main-frame request
// that no page started. A server redirect that would take such a request to
// another host is not followed as it is: the page loads the new address
// afresh, without the identity.
#include "navigation/WebIdentity.h"

#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>

class QWebEngineUrlRequestInterceptor;

class CustomWebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    using NavigationHandler = std::function<bool(const QUrl &url, NavigationType type, bool isMainFrame)>;

    explicit CustomWebPage(QObject *parent = nullptr);
    void setNavigationHandler(NavigationHandler handler) { m_handler = std::move(handler); }

    // Only the web's own schemes are opened: http and https, plus about:blank
    // and, inside frames, data and blob documents the page makes itself.
    static bool isSafeAddress(const QUrl &url, bool isMainFrame);

    // Loads an address; the given identity headers (none for an address that
    // may not carry them) go with this first request only.
    void openAddress(const QUrl &url, const WebIdentity::Headers &identity);
    // From now on every main-frame request that no page started (it has no
    // referrer) carries the identity when its address may.
    void giveIdentityToUnreferredRequests();
    // Whether the main-frame navigation under way carries the identity.
    bool identityUnderWay() const { return m_identityUnderWay; }
    // Called by the request hook: a main-frame request was given the identity.
    void identityAdded() { m_identityUnderWay = true; }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    NavigationHandler m_handler;
    QWebEngineUrlRequestInterceptor *m_interceptor = nullptr;
    bool m_identityArmed = false;
    bool m_identityUnderWay = false;
};

class CustomWebView : public QWebEngineView
{
    Q_OBJECT
public:
    explicit CustomWebView(QWidget *parent = nullptr);
    ~CustomWebView() override;
    CustomWebPage *customPage() const { return m_page; }

private:
    CustomWebPage *m_page;
};
