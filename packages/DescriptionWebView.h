#pragma once
// The web page under a package's or promotion's description: it shows the
// HTML text against its base address on a clear background, loads its
// pictures and style sheets from the web, and follows links inside itself.
// It reaches nothing but the web: every request whose scheme is not http or
// https (local files, the program's own resources, custom schemes) is
// refused, and local content has no access to files or to remote addresses.
// Its profile is its own and keeps nothing on disk. It shows no scroll bars;
// the text scrolls by dragging, as on the phone.
//
// Only PackageNoteView creates it; the screens see PackageNoteView.
#include "platform/engines/WebView.h"

#include <QUrl>

class DescriptionWebView : public tide::WebView
{
    Q_OBJECT
public:
    explicit DescriptionWebView(QWidget *parent = nullptr);

    // Shows the HTML text with relative addresses resolved against the base.
    void loadHTMLString(const QString &html, const QUrl &baseURL);

    // Whether the engine may fetch a resource or open a page at the address:
    // http and https only.
    static bool isWebAddress(const QUrl &url);

protected:
    // Opens the description it is given and, after that, web pages only.
    bool acceptNavigationRequest(const QUrl &url, Navigation how, bool isMainFrame) override;
    // Refuses every request that does not go to the web. The description
    // itself arrives as the page's own data document.
    RequestAnswer interceptRequest(const Request &request) override;
};
