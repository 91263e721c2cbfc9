#include "navigation/CustomWebView.h"

#include <QDebug>
#include <QUrl>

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

bool CustomWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (!isSafeAddress(url, isMainFrame)) {
        qInfo().noquote() << "browser: not opened, not a web address:" << url.toString();
        return false;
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
