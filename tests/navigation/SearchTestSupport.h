#pragma once
// Fixtures of the search page, scanner and browser tests: a private sandbox
// with a fresh database, a phone-sized key window holding a navigation stack,
// the counted events, a small web server on 127.0.0.1 and a wait helper.
#include "TestSupport.h"
#include "WebServer.h"

#include "platform/NavigationController.h"
#include "platform/Text.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace searchtest {

// Runs the event loop until the condition holds (false after the time-out).
using tide::test::waitFor;

// The counted events of one name, as {attribute: value} without "__ct__".
QList<QVariantMap> events(const QString &name);

// Where the pictures of these screens go: build/screenshots/nav-search/.
QString screenshotPath(const QString &name);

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

    tide::test::TempSandbox sandbox;
    std::unique_ptr<QWidget> m_window;
    tide::NavigationController *m_nav = nullptr;
};

// The test web server on 127.0.0.1.
using WebServer = tide::test::WebServer;

} // namespace searchtest
