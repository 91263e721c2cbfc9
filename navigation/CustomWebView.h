#pragma once
// The browsers' page view, and the page behind it. The page asks its owner
// before every navigation (the owner refreshes its bars and may refuse an
// address whose scheme is not for the web) and reports pages that want to
// play a video full screen.
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>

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

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    NavigationHandler m_handler;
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
