#pragma once
// A phone window for the usage report and package details pages: the tab
// shell with the usage stack (the system tab bar and a stand-in for the
// program's own tab bar laid over it), the manual scheduler, and helpers to
// push a page, look at it and save its picture.
#include "TestSupport.h"
#include "TimeSteps.h"

#include "platform/Text.h"
#include "platform/ui/ViewController.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

class BVNavigationController;
class UserFlowUsageDatas;

namespace tide {
class TabBarController;
}

namespace usagedetails {

class PageShell
{
public:
    PageShell();
    ~PageShell();

    // Pushes the page on the usage stack, not animated, as the usage tab does.
    void push(tide::ViewController *page);
    void advance(qint64 ms);
    // Saves a picture of the window under screenshots/usage-details/.
    QImage shot(const QString &name);

    QWidget *window() const { return m_window.get(); }
    tide::TabBarController *tabs() const { return m_tabs; }
    BVNavigationController *nav() const { return m_nav; }
    QWidget *customBar() const { return m_customBar; }
    tide::ViewController *root() const { return m_root; }

private:
    std::unique_ptr<QWidget> m_window;
    tide::TabBarController *m_tabs = nullptr;
    BVNavigationController *m_nav = nullptr;
    tide::ViewController *m_root = nullptr;
    QWidget *m_customBar = nullptr;
};

// Whether the widget lies in the view's tree of subviews.
bool isInside(const QWidget *widget, const QWidget *view);

// A package item as the package-balance reply stores it.
UserFlowUsageDatas packageItem(const QString &name, const QString &type, const QString &total, const QString &used,
                               const QString &enable, const QString &end, const QString &remark = QString());

} // namespace usagedetails
