/*
 * Builds a 320×568 phone window whose root is a tab controller holding one navigation stack, with
 * a plain widget tagged 666666 laid over the bottom 49 points to stand for the program's own tab
 * bar. The scheduler is switched to manual first, so time in a test moves only through advance.
 * push adds a page without animation and then advances 50 ms. Teardown finishes animations,
 * destroys the window, flushes deferred deletions and only then hands the scheduler back to
 * automatic. isInside and packageItem are free helpers for the usage-details tests.
 */
#include "DetailsPagesSupport.h"

#include "app/BVNavigationController.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/Animation.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "store/UserFlowUsageDatas.h"

#include <QCoreApplication>
#include <QDir>

namespace usagedetails {

PageShell::PageShell()
{
    tide::Scheduler::instance().setManual(true);
    m_window = std::make_unique<QWidget>();
    m_window->setFixedSize(320, 568);
    tide::setBackgroundColor(m_window.get(), Qt::white);
    m_tabs = new tide::TabBarController;
    m_root = new tide::ViewController;
    m_root->setTitle(QStringLiteral("流量"));
    m_nav = new BVNavigationController(m_root);
    m_tabs->setViewControllers({m_nav});
    tide::setRootViewController(m_window.get(), m_tabs);
    // The program's own tab bar lies over the shell's bottom edge.
    m_customBar = new QWidget;
    tide::setTag(m_customBar, 666666);
    tide::setBackgroundColor(m_customBar, QColor("#fafafa"));
    // 568 - 49 = 519 puts the bar flush with the window's bottom edge.
    tide::setFrame(m_customBar, QRectF(0, 568 - 49, 320, 49));
    tide::addSubview(m_tabs->view(), m_customBar);
    m_window->show();
    tide::setKeyWindow(m_window.get());
    QCoreApplication::processEvents();
}

PageShell::~PageShell()
{
    // Animations are finished before the window goes, and deferred deletions are flushed after it
    // goes, so no page outlives this shell. The scheduler returns to automatic last.
    tide::Animation::finishAll();
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tide::Scheduler::instance().setManual(false);
}

void PageShell::push(tide::ViewController *page)
{
    m_nav->pushViewController(page, false);
    advance(50);
}

void PageShell::advance(qint64 ms)
{
    tide::test::advanceTime(ms);
}

QImage PageShell::shot(const QString &name)
{
    QCoreApplication::processEvents();
    const QImage image = tide::test::grabWidget(m_window.get());
    const QString dir = tide::test::binaryDir() + QStringLiteral("/screenshots/usage-details");
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name);
    return image;
}

// Walks up from the widget itself through its parents, so a widget counts as inside itself.
bool isInside(const QWidget *widget, const QWidget *view)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w == view)
            return true;
    return false;
}

UserFlowUsageDatas packageItem(const QString &name, const QString &type, const QString &total, const QString &used,
                               const QString &enable, const QString &end, const QString &remark)
{
    // Scope, remaining amount, unit and begin time are the same for every item; the other fields
    // come from the arguments, with the name also serving as the id.
    UserFlowUsageDatas item;
    item.typeData = type;
    item.scopeData = QStringLiteral("2");
    item.idData = name;
    item.nameData = name;
    item.allUseData = total;
    item.hasUseData = used;
    item.remainUseData = QStringLiteral("0");
    item.unitData = QStringLiteral("MB");
    item.beginTimeData = QStringLiteral("2024-03-01 00:00:00");
    item.endTimeData = end;
    item.remarkData = remark;
    item.enableData = enable;
    return item;
}

} // namespace usagedetails
