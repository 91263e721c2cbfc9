#pragma once
// The web engine under a package's or promotion's description, and
// everything that knows the engine: the page shows the HTML text against its
// base address on a clear background, loads its pictures and style sheets
// from the web, and follows links inside itself. It reaches nothing but the
// web: every request whose scheme is not http or https (local files, the
// program's own resources, custom schemes) is refused, and local content has
// no access to files or to remote addresses. Its profile is its own and
// keeps nothing on disk.
//
// Only PackageNoteView creates it; the screens see PackageNoteView.
#include <QUrl>
#include <QWebEngineView>

class QWebEngineProfile;

class DescriptionWebView : public QWebEngineView
{
    Q_OBJECT
public:
    explicit DescriptionWebView(QWidget *parent = nullptr);
    ~DescriptionWebView() override;

    // Shows the HTML text with relative addresses resolved against the base.
    void loadHTMLString(const QString &html, const QUrl &baseURL);

    // Whether the engine may fetch a resource or open a page at the address:
    // http and https only.
    static bool isWebAddress(const QUrl &url);

private:
    QWebEngineProfile *m_profile;
    QWebEnginePage *m_page;
};
