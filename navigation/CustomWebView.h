#pragma once
// The browsers' page view. It asks its owner before every navigation (the
// owner refreshes its bars) and refuses any address whose scheme is not for
// the web; pages that want to play a video full screen are reported by the
// view's fullScreenRequested signal.
//
// The subscriber's identity (WebIdentity) rides only on requests for the
// operator's hosts: an opening gives it to its first request when its
// address may carry it, the second browser page to every main-frame request
// that no page started. A server redirect that would take such a request to
// another host is not followed as it is: the page loads the new address
// afresh, without the identity.
#include "navigation/WebIdentity.h"
#include "platform/engines/WebView.h"

#include <functional>

class CustomWebView : public tide::WebView
{
    Q_OBJECT
public:
    using NavigationHandler = std::function<bool(const QUrl &url, Navigation how, bool isMainFrame)>;

    explicit CustomWebView(QWidget *parent = nullptr);
    void setNavigationHandler(NavigationHandler handler) { m_handler = std::move(handler); }

    // Only the web's own schemes are opened: http and https, plus about:blank
    // and, inside frames, data and blob documents the page makes itself.
    static bool isSafeAddress(const QUrl &url, bool isMainFrame);

    // Loads an address; the given identity headers (none for an address that
    // may not carry them) go with this first request only.
    void openAddress(const QUrl &url, const WebIdentity::Headers &identity);
    // From now on every main-frame request that no page started (it has no
    // referrer) carries the identity when its address may.
    void giveIdentityToUnreferredRequests() { m_identityToUnreferred = true; }
    // Whether the main-frame navigation under way carries the identity.
    bool identityUnderWay() const { return m_identityUnderWay; }

protected:
    bool acceptNavigationRequest(const QUrl &url, Navigation how, bool isMainFrame) override;
    RequestAnswer interceptRequest(const Request &request) override;

private:
    NavigationHandler m_handler;
    bool m_identityToUnreferred = false;
    bool m_identityArmed = false;
    bool m_identityUnderWay = false;
};
