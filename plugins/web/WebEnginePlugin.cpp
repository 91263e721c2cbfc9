// The web plugin: page views of Qt WebEngine.
#include "platform/engines/EngineInterfaces.h"

#include <QChildEvent>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QPainter>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace {

using tide::WebPage;

WebPage::Navigation navigationOf(QWebEnginePage::NavigationType type)
{
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        return WebPage::Navigation::Link;
    case QWebEnginePage::NavigationTypeTyped:
        return WebPage::Navigation::Typed;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        return WebPage::Navigation::Form;
    case QWebEnginePage::NavigationTypeBackForward:
        return WebPage::Navigation::BackForward;
    case QWebEnginePage::NavigationTypeReload:
        return WebPage::Navigation::Reload;
    case QWebEnginePage::NavigationTypeRedirect:
        return WebPage::Navigation::Redirect;
    default:
        return WebPage::Navigation::Other;
    }
}

// Scrolling by dragging, as a finger does on the phone, put into every page
// beside its own scripts (it runs even where the page's own are off). A
// press that moves more than a few pixels scrolls the page with the pointer
// and neither selects text, drags a picture or link, nor opens the link it
// began on; a press that does not move is an ordinary click.
const char kDragScrolling[] = R"(
(function () {
    var start = null, last = null, dragging = false, swallowClick = false;
    addEventListener('mousedown', function (e) {
        if (e.button !== 0) return;
        start = last = {x: e.screenX, y: e.screenY};
        dragging = false;
    }, true);
    addEventListener('mousemove', function (e) {
        if (!start) return;
        if (!(e.buttons & 1)) { start = null; dragging = false; return; }
        if (!dragging && Math.abs(e.screenX - start.x) < 4 && Math.abs(e.screenY - start.y) < 4) return;
        dragging = true;
        window.scrollBy(last.x - e.screenX, last.y - e.screenY);
        last = {x: e.screenX, y: e.screenY};
        e.preventDefault();
        var selection = window.getSelection();
        if (selection) selection.removeAllRanges();
    }, true);
    addEventListener('mouseup', function (e) {
        if (start && dragging) swallowClick = true;
        start = null;
        dragging = false;
    }, true);
    addEventListener('click', function (e) {
        if (!swallowClick) return;
        swallowClick = false;
        e.preventDefault();
        e.stopPropagation();
    }, true);
    addEventListener('selectstart', function (e) { if (start) e.preventDefault(); }, true);
    addEventListener('dragstart', function (e) { if (start) e.preventDefault(); }, true);
})();
)";

// The page asks its owner before every navigation.
class HookedPage : public QWebEnginePage
{
public:
    HookedPage(const WebPage::Hooks &hooks, QWebEngineProfile *profile, QObject *parent)
        : QWebEnginePage(profile, parent)
        , m_hooks(hooks)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        return !m_hooks.acceptNavigation || m_hooks.acceptNavigation(url, navigationOf(type), isMainFrame);
    }

private:
    const WebPage::Hooks &m_hooks;
};

// ... and before every request it sends.
class HookedRequests : public QWebEngineUrlRequestInterceptor
{
public:
    HookedRequests(const WebPage::Hooks &hooks, QObject *parent)
        : QWebEngineUrlRequestInterceptor(parent)
        , m_hooks(hooks)
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (!m_hooks.request)
            return;
        WebPage::Request request;
        request.url = info.requestUrl();
        const auto type = info.resourceType();
        request.isMainFrame = type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
        request.isDocument = request.isMainFrame || type == QWebEngineUrlRequestInfo::ResourceTypeSubFrame;
        request.initiator = info.initiator();
        const WebPage::RequestAnswer answer = m_hooks.request(request);
        if (answer.block) {
            info.block(true);
            return;
        }
        for (const auto &header : answer.headers)
            info.setHttpHeader(header.first, header.second);
    }

private:
    const WebPage::Hooks &m_hooks;
};

class EngineView : public QWebEngineView, public WebPage
{
public:
    EngineView(QWidget *parent, const Hooks &hooks, const Options &options)
        : QWebEngineView(parent)
        , m_hooks(hooks)
    {
        QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
        if (options.privateProfile) {
            profile = new QWebEngineProfile(this); // off the record
            profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
            profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        }
        m_page = new HookedPage(m_hooks, profile, this);
        // A profile of the page's own sees every request made for it, also
        // those of no page (workers).
        if (options.privateProfile)
            profile->setUrlRequestInterceptor(new HookedRequests(m_hooks, profile));
        else
            m_page->setUrlRequestInterceptor(new HookedRequests(m_hooks, m_page));
        QWebEngineSettings *settings = m_page->settings();
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, options.localContentReachesFiles);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, options.localContentReachesWeb);
        if (options.transparent) {
            m_page->setBackgroundColor(Qt::transparent);
            setAttribute(Qt::WA_TranslucentBackground);
        }
        if (!options.contextMenu)
            setContextMenuPolicy(Qt::NoContextMenu);
        // A phone's pages show no scroll bars; a desktop's would stand down
        // the page's right edge.
        settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        if (options.phoneScrolling) {
            QWebEngineScript dragging;
            dragging.setName(QStringLiteral("tide-drag-scrolling"));
            dragging.setSourceCode(QString::fromLatin1(kDragScrolling));
            dragging.setInjectionPoint(QWebEngineScript::DocumentCreation);
            dragging.setWorldId(QWebEngineScript::ApplicationWorld);
            dragging.setRunsOnSubFrames(false);
            m_page->scripts().insert(dragging);
        }
        setPage(m_page);
        connect(this, &QWebEngineView::loadStarted, this, [this] {
            if (m_hooks.loadStarted)
                m_hooks.loadStarted();
        });
        connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
            if (m_hooks.loadFinished)
                m_hooks.loadFinished(ok);
        });
        connect(this, &QWebEngineView::titleChanged, this, [this](const QString &title) {
            if (m_hooks.titleChanged)
                m_hooks.titleChanged(title);
        });
        connect(m_page, &QWebEnginePage::fullScreenRequested, this, [this](QWebEngineFullScreenRequest request) {
            request.accept();
            if (m_hooks.fullScreen)
                m_hooks.fullScreen(request.toggleOn());
        });
    }

    ~EngineView() override
    {
        // The page goes first, while the view that shows it (and its
        // profile) are still whole: deleted later among the view's children,
        // it can hang in its own destructor.
        delete m_page;
        m_page = nullptr;
    }

    QWidget *widget() override { return this; }

protected:
    // The engine shows the page on a surface of its own, a child of this view
    // that it makes when the page is first shown, and anew when the page moves
    // to another renderer; each is watched from its first showing on.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ChildPolished) {
            if (auto *surface = qobject_cast<QQuickWidget *>(static_cast<QChildEvent *>(event)->child()))
                surface->installEventFilter(this); // once: a filter installed again only moves to the front
        }
        return QWebEngineView::event(event);
    }

    // While the page's background is opaque, the surface tells the widget
    // system that it paints every pixel it covers, so nothing beneath it is
    // painted. But it paints the picture it last rendered, and it renders a
    // moment after it is asked to, on a timer of its own that a busy machine
    // holds up: a surface just made has rendered nothing yet, and one whose
    // page has just turned opaque holds a clear picture. Until it renders, the
    // window would keep there whatever was drawn before: a page shown earlier,
    // the screen before this one. So each paint of an opaque surface begins
    // with the page's background.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *surface = qobject_cast<QQuickWidget *>(watched);
            if (surface && surface->testAttribute(Qt::WA_OpaquePaintEvent)) {
                const QColor background = surface->quickWindow()->color();
                QPainter painter(surface);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
                    painter.fillRect(rect, background);
            }
        }
        return QWebEngineView::eventFilter(watched, event);
    }

    void load(const QUrl &url, const Headers &headers) override
    {
        QWebEngineHttpRequest request(url);
        for (const auto &header : headers)
            request.setHeader(header.first, header.second);
        QWebEngineView::load(request);
    }

    void setHtml(const QString &html, const QUrl &baseUrl) override { QWebEngineView::setHtml(html, baseUrl); }

    void setJavaScriptEnabled(bool enabled) override
    {
        settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, enabled);
    }

    QUrl url() const override { return QWebEngineView::url(); }
    QString title() const override { return QWebEngineView::title(); }
    bool canGoBack() const override { return m_page && m_page->history()->canGoBack(); }
    bool canGoForward() const override { return m_page && m_page->history()->canGoForward(); }
    void back() override { QWebEngineView::back(); }
    void forward() override { QWebEngineView::forward(); }
    void reload() override { QWebEngineView::reload(); }

    void runJavaScript(const QString &script, const std::function<void(const QVariant &)> &done) override
    {
        if (!m_page)
            return;
        if (done)
            m_page->runJavaScript(script, done);
        else
            m_page->runJavaScript(script);
    }

private:
    const Hooks m_hooks;
    HookedPage *m_page = nullptr;
};

} // namespace

class WebEnginePlugin : public QObject, public tide::WebEngine
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TIDE_WEB_ENGINE_IID)
    Q_INTERFACES(tide::WebEngine)

public:
    tide::WebPage *createPage(QWidget *parent, const tide::WebPage::Hooks &hooks,
                              const tide::WebPage::Options &options) override
    {
        return new EngineView(parent, hooks, options);
    }
};

#include "WebEnginePlugin.moc"
