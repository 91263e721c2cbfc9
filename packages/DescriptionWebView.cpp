#include "packages/DescriptionWebView.h"

#include "packages/LogCategories.h"

#include <QDebug>

namespace {

tide::WebView::Options descriptionPage()
{
    tide::WebView::Options options;
    options.privateProfile = true; // off the record: nothing on disk
    options.transparent = true;
    options.contextMenu = false;
    options.localContentReachesFiles = false;
    options.localContentReachesWeb = false;
    // No desktop scroll bars: the description scrolls under the finger.
    options.phoneScrolling = true;
    return options;
}

} // namespace

DescriptionWebView::DescriptionWebView(QWidget *parent)
    : tide::WebView(parent, descriptionPage())
{
}

bool DescriptionWebView::isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

DescriptionWebView::RequestAnswer DescriptionWebView::interceptRequest(const Request &request)
{
    RequestAnswer answer;
    if (isWebAddress(request.url))
        return answer;
    if (request.isMainFrame && request.url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        return answer;
    qCInfo(lcPackages).noquote() << "description: not loaded, not a web address:" << request.url.scheme();
    answer.block = true;
    return answer;
}

bool DescriptionWebView::acceptNavigationRequest(const QUrl &url, Navigation how, bool isMainFrame)
{
    if (isWebAddress(url))
        return true;
    const QString scheme = url.scheme().toLower();
    // The text handed over by loadHTMLString.
    if (isMainFrame && how == Navigation::Typed && scheme == QLatin1String("data"))
        return true;
    // Frames the text makes of its own.
    if (!isMainFrame && scheme == QLatin1String("about"))
        return true;
    return false;
}

void DescriptionWebView::loadHTMLString(const QString &html, const QUrl &baseURL)
{
    // A base that is not a web address would open local files to the text's
    // relative addresses; the text then stands on its own.
    setHtml(html, isWebAddress(baseURL) ? baseURL : QUrl());
}
