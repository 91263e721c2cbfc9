#pragma once
// A page view of the web engine, for the in-app browsers and the package
// descriptions. The engine comes from the web plugin (see Plugins.h), loaded
// when the first view is made. Without the plugin a view stays blank, does
// nothing when asked to load, and tells the user why in an alert when it is
// made.
//
// Like the engine's own page, a subclass decides on navigations and requests
// by overriding acceptNavigationRequest and interceptRequest.
#include "platform/engines/EngineInterfaces.h"

#include <QUrl>
#include <QWidget>
#include <functional>

namespace tide {

class WebView : public QWidget
{
    Q_OBJECT
public:
    using Headers = WebPage::Headers;
    using Navigation = WebPage::Navigation;
    using Request = WebPage::Request;
    using RequestAnswer = WebPage::RequestAnswer;
    using Options = WebPage::Options;

    explicit WebView(QWidget *parent = nullptr, const Options &options = {});
    ~WebView() override;

    // Whether this view has the engine (false without the web plugin).
    bool hasEngine() const { return m_page != nullptr; }
    // What the user is told when the web plugin is missing.
    static QString missingMessage();

    void load(const QUrl &url, const Headers &headers = {});
    void setHtml(const QString &html, const QUrl &baseUrl);
    void setJavaScriptEnabled(bool enabled);
    QUrl url() const;
    QString title() const;
    bool canGoBack() const;
    bool canGoForward() const;
    void back();
    void forward();
    void reload();
    // Runs a script in the page; done (when given) gets the result from the
    // event loop.
    void runJavaScript(const QString &script, const std::function<void(const QVariant &)> &done = {});

signals:
    void loadStarted();
    void loadFinished(bool ok);
    void titleChanged(const QString &title);
    // A page asked to show (true) or leave (false) full screen; granted.
    void fullScreenRequested(bool on);

protected:
    // Asked before every navigation; false refuses it. All are accepted here.
    virtual bool acceptNavigationRequest(const QUrl &url, Navigation how, bool isMainFrame);
    // Asked before every request the page sends; sent unchanged here.
    virtual RequestAnswer interceptRequest(const Request &request);

    void resizeEvent(QResizeEvent *event) override;

private:
    // Keyboard focus and input given to the view go to the engine's own
    // surface inside it, once it has one.
    void followSurface();

    WebPage *m_page = nullptr;
    bool m_closing = false;
};

} // namespace tide
