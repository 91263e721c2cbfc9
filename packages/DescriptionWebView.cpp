#include "packages/DescriptionWebView.h"

#include <QDebug>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

namespace {

// Refuses every request that does not go to the web. The description itself
// arrives as the page's own data document.
class WebOnlyInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        if (DescriptionWebView::isWebAddress(url))
            return;
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
            && url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
            return;
        qInfo().noquote() << "description: not loaded, not a web address:" << url.scheme();
        info.block(true);
    }
};

// Opens the description it is given and, after that, web pages only.
class DescriptionPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (DescriptionWebView::isWebAddress(url))
            return true;
        const QString scheme = url.scheme().toLower();
        // The text handed over by loadHTMLString.
        if (isMainFrame && type == NavigationTypeTyped && scheme == QLatin1String("data"))
            return true;
        // Frames the text makes of its own.
        if (!isMainFrame && scheme == QLatin1String("about"))
            return true;
        return false;
    }
};

} // namespace

DescriptionWebView::DescriptionWebView(QWidget *parent)
    : QWebEngineView(parent)
    , m_profile(new QWebEngineProfile(this)) // off the record: nothing on disk
    , m_page(nullptr)
{
    m_profile->setUrlRequestInterceptor(new WebOnlyInterceptor(m_profile));
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);

    m_page = new DescriptionPage(m_profile, this);
    QWebEngineSettings *settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    m_page->setBackgroundColor(Qt::transparent);
    setPage(m_page);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_TranslucentBackground);
}

DescriptionWebView::~DescriptionWebView()
{
    // The page goes while the view and the profile are still whole.
    delete m_page;
    m_page = nullptr;
}

bool DescriptionWebView::isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

void DescriptionWebView::loadHTMLString(const QString &html, const QUrl &baseURL)
{
    // A base that is not a web address would open local files to the text's
    // relative addresses; the text then stands on its own.
    m_page->setHtml(html, isWebAddress(baseURL) ? baseURL : QUrl());
}
