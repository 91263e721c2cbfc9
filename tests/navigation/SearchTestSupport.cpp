/*
 * Supports the navigation search tests with analytics event filtering, reading the current alert's
 * texts, a guard that hides the engine plugins, and screenshot paths. NavTest resets the database
 * and events in SetUp and builds its window and navigation stack lazily on the first nav() call.
 * Pages are pushed through pushWatchingLoads, and settle flushes transitions and animations.
 * TearDown dismisses alerts, then deletes the controller before its window. WebServer gathers each
 * socket's bytes until the headers end, records the request, and answers with a redirect, a page
 * or a 404.
 */
#include "SearchTestSupport.h"

#include "app/BVNavigationController.h"
#include "navigation/BrowserViewController.h"
#include "platform/engines/Plugins.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/View.h"
#include "store/DataBaseManager.h"

#include <QDir>
#include <QLabel>
#include <QTcpSocket>

namespace searchtest {

QList<QVariantMap> events(const QString &name)
{
    QList<QVariantMap> out;
    // Only events whose "id" equals name are kept, and "__ct__" is dropped so tests compare just
    // the remaining attributes.
    for (const QJsonObject &e : tide::AnalyticsKit::events()) {
        if (e.value("id").toString() != name)
            continue;
        QVariantMap attributes = e.value("attributes").toObject().toVariantMap();
        attributes.remove("__ct__");
        out.append(attributes);
    }
    return out;
}

QStringList shownAlertTexts()
{
    QStringList shown;
    tide::AlertView *alert = tide::AlertView::current();
    // With no alert, or an alert without a panel, the list is empty.
    if (!alert || !alert->panel())
        return shown;
    // Hidden labels of the panel are left out.
    for (const QLabel *label : alert->panel()->findChildren<QLabel *>())
        if (label->isVisible())
            shown << label->text();
    return shown;
}

WithoutPlugins::WithoutPlugins()
{
    // The temporary directory is empty, so no plugin is found there; the destructor clears the
    // search paths again.
    tide::Plugins::setSearchPaths({m_empty.path()});
}

WithoutPlugins::~WithoutPlugins()
{
    tide::Plugins::setSearchPaths({});
}

QString screenshotPath(const QString &name)
{
    const QString dir = tide::test::binaryDir() + "/screenshots/nav-search";
    // mkpath creates the whole chain of folders and also succeeds when they already exist.
    QDir().mkpath(dir);
    return dir + "/" + name;
}

void NavTest::SetUp()
{
    DataBaseManager::checkDataBase();
    tide::AnalyticsKit::reset();
}

void NavTest::TearDown()
{
    // The loop runs until no alert is current, so stacked alerts are all dismissed.
    while (tide::AlertView *alert = tide::AlertView::current())
        alert->dismiss();
    tide::Animation::finishAll();
    // The controller is deleted before the window it is root of, and queued events run last.
    delete m_nav;
    m_nav = nullptr;
    m_window.reset();
    QCoreApplication::processEvents();
}

QWidget *NavTest::window()
{
    // nav() creates the window on first use, so the window exists once nav() has been called.
    nav();
    return m_window.get();
}

tide::NavigationController *NavTest::nav()
{
    if (!m_nav) {
        m_window = std::make_unique<QWidget>();
        m_window->setFixedSize(320, 568);
        tide::setBackgroundColor(m_window.get(), Qt::white);
        m_window->show();
        tide::setKeyWindow(m_window.get());
        auto *root = new tide::ViewController;
        root->setTitle("root");
        m_nav = new BVNavigationController(root);
        tide::setRootViewController(m_window.get(), m_nav);
        QCoreApplication::processEvents();
    }
    return m_nav;
}

BrowserViewController *NavTest::openBrowser(const QString &address)
{
    auto *browser = new BrowserViewController;
    browser->setURLStr(address);
    pushWatchingLoads(browser);
    return browser;
}

void NavTest::settle()
{
    // Before the first nav() call there is no controller, and only animations and events are
    // flushed.
    if (m_nav)
        m_nav->finishTransitions();
    tide::Animation::finishAll();
    QCoreApplication::processEvents();
}

WebServer::WebServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // Port 0 lets the system pick a free port, which url() and port() read back.
    m_server.listen(QHostAddress::LocalHost, 0);
}

QString WebServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

quint16 WebServer::port() const
{
    return m_server.serverPort();
}

QList<WebServer::Request> WebServer::requestsFor(const QByteArray &path) const
{
    QList<Request> out;
    for (const Request &r : m_requests)
        if (r.path == path)
            out.append(r);
    return out;
}

void WebServer::serve(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Headers can arrive in several reads, so bytes collect per socket until the blank line;
    // anything after it is cleared with the buffer.
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.clear();
    Request request;
    // A request line "GET /a?b HTTP/1.1" gives the path "/a?b", with the query kept.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.path = first.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        // Lines without a name before the colon are skipped, and a repeated header keeps its last
        // value.
        if (colon > 0)
            request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    m_requests.append(request);
    const auto page = m_pages.constFind(request.path);
    const auto redirect = m_redirects.constFind(request.path);
    QByteArray reply;
    // A redirect set on a path wins over a page on the same path.
    if (redirect != m_redirects.constEnd())
        reply = "HTTP/1.1 302 Found\r\nLocation: " + *redirect + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    else if (page != m_pages.constEnd())
        reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                QByteArray::number(page->size()) + "\r\nConnection: close\r\n\r\n" + *page;
    else
        reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    socket->write(reply);
    socket->disconnectFromHost();
}

} // namespace searchtest
