/*
 * Wraps an engine page from the web plugin in a widget. The constructor builds hooks that pass the
 * page's navigation, request, load, title and full-screen events to this view's virtual methods
 * and signals. It then asks the engine for a page and sizes that page's widget to fill the view.
 * Each hook checks m_closing, which the destructor sets before deleting the engine's widget.
 * Without a page, every public call does nothing or returns an empty value.
 */
#include "platform/engines/WebView.h"

#include "platform/engines/Plugins.h"
#include "platform/ui/AlertView.h"

#include <QResizeEvent>

namespace tide {

WebView::WebView(QWidget *parent, const Options &options)
    : QWidget(parent)
{
    if (options.transparent)
        setAttribute(Qt::WA_TranslucentBackground);
    WebEngine *engine = Plugins::get<WebEngine>(QString::fromLatin1(Plugins::web));
    if (!engine) {
        AlertView::show(QStringLiteral("提示信息"), missingMessage(), QStringLiteral("确定"));
        // Leaving m_page null here turns every later call into a no-op.
        return;
    }
    WebPage::Hooks hooks;
    hooks.acceptNavigation = [this](const QUrl &url, Navigation how, bool isMainFrame) {
        // Once closing, every navigation is refused without asking the subclass.
        return !m_closing && acceptNavigationRequest(url, how, isMainFrame);
    };
    hooks.request = [this](const Request &request) {
        // While closing, a default answer is returned instead of asking the subclass.
        return m_closing ? RequestAnswer() : interceptRequest(request);
    };
    hooks.loadStarted = [this] {
        if (m_closing)
            return;
        // The page's widget may have gained an inner surface by now, so the focus proxy is
        // followed again on each load event.
        followSurface();
        emit loadStarted();
    };
    hooks.loadFinished = [this](bool ok) {
        if (m_closing)
            return;
        followSurface();
        emit loadFinished(ok);
    };
    hooks.titleChanged = [this](const QString &title) {
        if (!m_closing)
            emit titleChanged(title);
    };
    hooks.fullScreen = [this](bool on) {
        if (!m_closing)
            emit fullScreenRequested(on);
    };
    // The engine may give no page; the view then behaves as if the plugin were missing.
    m_page = engine->createPage(this, hooks, options);
    if (m_page) {
        m_page->widget()->setGeometry(rect());
        followSurface();
    }
}

WebView::~WebView()
{
    // The engine's view goes first, while this one is whole: what it reports
    // on its way out is not passed on.
    m_closing = true;
    if (m_page)
        delete m_page->widget();
    m_page = nullptr;
}

bool WebView::acceptNavigationRequest(const QUrl &, Navigation, bool)
{
    return true;
}

WebView::RequestAnswer WebView::interceptRequest(const Request &)
{
    return {};
}

QString WebView::missingMessage()
{
    return QStringLiteral("未安装网页组件，无法打开网页");
}

void WebView::followSurface()
{
    QWidget *surface = m_page ? m_page->widget() : nullptr;
    // Walks the chain of focus proxies to its innermost widget, the one with no proxy of its own.
    while (surface && surface->focusProxy())
        surface = surface->focusProxy();
    // Set only when it changed, since each load start and finish calls this.
    if (surface && focusProxy() != surface)
        setFocusProxy(surface);
}

void WebView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the page's widget covering the whole view.
    if (m_page)
        m_page->widget()->setGeometry(rect());
}

void WebView::load(const QUrl &url, const Headers &headers)
{
    if (m_page)
        m_page->load(url, headers);
}

void WebView::setHtml(const QString &html, const QUrl &baseUrl)
{
    if (m_page)
        m_page->setHtml(html, baseUrl);
}

void WebView::setJavaScriptEnabled(bool enabled)
{
    if (m_page)
        m_page->setJavaScriptEnabled(enabled);
}

QUrl WebView::url() const
{
    return m_page ? m_page->url() : QUrl();
}

QString WebView::title() const
{
    return m_page ? m_page->title() : QString();
}

bool WebView::canGoBack() const
{
    return m_page && m_page->canGoBack();
}

bool WebView::canGoForward() const
{
    return m_page && m_page->canGoForward();
}

void WebView::back()
{
    if (m_page)
        m_page->back();
}

void WebView::forward()
{
    if (m_page)
        m_page->forward();
}

void WebView::reload()
{
    if (m_page)
        m_page->reload();
}

void WebView::runJavaScript(const QString &script, const std::function<void(const QVariant &)> &done)
{
    if (m_page)
        m_page->runJavaScript(script, done);
}

} // namespace tide
