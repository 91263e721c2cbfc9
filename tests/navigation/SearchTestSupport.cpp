#include "SearchTestSupport.h"

#include "app/BVNavigationController.h"
#include "platform/AlertView.h"
#include "platform/Animation.h"
#include "platform/AnalyticsKit.h"
#include "platform/View.h"
#include "store/DataBaseManager.h"

#include <QDir>

namespace searchtest {

QList<QVariantMap> events(const QString &name)
{
    QList<QVariantMap> out;
    for (const QJsonObject &e : tide::AnalyticsKit::events()) {
        if (e.value("id").toString() != name)
            continue;
        QVariantMap attributes = e.value("attributes").toObject().toVariantMap();
        attributes.remove("__ct__");
        out.append(attributes);
    }
    return out;
}

QString screenshotPath(const QString &name)
{
    const QString dir = tide::test::binaryDir() + "/screenshots/nav-search";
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
    while (tide::AlertView *alert = tide::AlertView::current())
        alert->dismiss();
    tide::Animation::finishAll();
    delete m_nav;
    m_nav = nullptr;
    m_window.reset();
    QCoreApplication::processEvents();
}

QWidget *NavTest::window()
{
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

void NavTest::settle()
{
    if (m_nav)
        m_nav->finishTransitions();
    tide::Animation::finishAll();
    QCoreApplication::processEvents();
}

} // namespace searchtest
