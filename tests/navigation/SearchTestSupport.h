#pragma once
// Fixtures of the search page, scanner and browser tests: a private sandbox
// with a fresh database, a phone-sized key window holding a navigation stack,
// the counted events, a small web server on 127.0.0.1 and a wait helper.
#include "TestSupport.h"

#include "navigation/CustomWebView.h"
#include "platform/Text.h"
#include "platform/ui/NavigationController.h"
#include "store/ManageDatasPort.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>

class BrowserViewController;

namespace searchtest {

using tide::test::waitFor;

// The counted events of one name, as {attribute: value} without "__ct__".
QList<QVariantMap> events(const QString &name);

// Where the pictures of these screens go: build/screenshots/nav-search/.
QString screenshotPath(const QString &name);

// The texts the alert on screen shows; empty when there is none.
QStringList shownAlertTexts();

// For the life of the object the engine plugins cannot be found.
class WithoutPlugins
{
public:
    WithoutPlugins();
    ~WithoutPlugins();

private:
    QTemporaryDir m_empty;
};

class NavTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The key window with a navigation stack whose root is a plain page;
    // made on first use.
    tide::NavigationController *nav();
    QWidget *window();
    // Ends running pushes and pops.
    void settle();
    // A browser page (BrowserViewController or BrowserViewForFlow) for the
    // record of that name and address, pushed and settled.
    template <class Page>
    Page *pushBrowser(const QString &name, const QString &address)
    {
        auto *page = new Page;
        ManageDatasPort record;
        record.managepname = name;
        record.manageOrdercode = address;
        page->setBrowserDatas(record);
        pushWatchingLoads(page);
        return page;
    }
    // The in-app browser (BrowserViewController) on the address, pushed and
    // settled.
    BrowserViewController *openBrowser(const QString &address);
    // The loads the web view of the browser page last pushed by pushBrowser
    // or openBrowser has finished: wait for the first page of a test with
    // pageLoads().waitForNext(), which gives the web engine time to start.
    tide::test::PageLoads &pageLoads() { return *m_pageLoads; }

    // Pushes the browser page (its web view is made and its page asked for
    // then), watches its web view's loads and settles.
    template <class Page>
    void pushWatchingLoads(Page *page)
    {
        nav()->pushViewController(page, false);
        m_pageLoads = std::make_unique<tide::test::PageLoads>(page->webView(), &CustomWebView::loadFinished);
        settle();
    }

    tide::test::TempSandbox sandbox;
    std::unique_ptr<QWidget> m_window;
    tide::NavigationController *m_nav = nullptr;
    std::unique_ptr<tide::test::PageLoads> m_pageLoads;
};

// An HTTP server on 127.0.0.1: every request is written down (path and
// headers, names in lower case); pages come from the table, redirects (302)
// from theirs, anything else is a 404.
class WebServer : public QObject
{
public:
    struct Request
    {
        QByteArray path;
        QHash<QByteArray, QByteArray> headers;
    };
    WebServer();
    QString url(const QString &path) const;
    quint16 port() const;
    void setPage(const QByteArray &path, const QByteArray &html) { m_pages[path] = html; }
    void setRedirect(const QByteArray &path, const QString &location) { m_redirects[path] = location.toUtf8(); }
    QList<Request> requests() const { return m_requests; }
    QList<Request> requestsFor(const QByteArray &path) const;

private:
    void serve(class QTcpSocket *socket);
    QTcpServer m_server;
    QHash<QByteArray, QByteArray> m_pages;
    QHash<QByteArray, QByteArray> m_redirects;
    QList<Request> m_requests;
    QHash<class QTcpSocket *, QByteArray> m_buffers;
};

} // namespace searchtest
