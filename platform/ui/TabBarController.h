#pragma once
// The tab container: a row of child controllers (the program uses four
// navigation stacks) with a selected index. Its view holds, back to front:
//   subviews[0]  the content area with the selected child's view, above the
//                system tab bar (it fills the screen once screens move it);
//   subviews[1]  the system tab bar (49 points, at the bottom), which screens
//                hide;
//   and whatever the program lays over them afterwards (its own tab bar).
// Switching tabs makes the old child disappear and the new one appear, not
// animated. A child's view is loaded the first time its tab is shown.
#include "platform/ui/ViewController.h"

namespace tide {

class Button;
class TabBarController;

// The system tab bar: one button per child, titled with the child's title
// (a navigation stack's root title when the stack has none).
class TabBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 49;
    explicit TabBar(TabBarController *owner, QWidget *parent = nullptr);
    QList<Button *> buttons() const { return m_buttons; }
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    TabBarController *m_owner;
    QList<Button *> m_buttons;
};

class TabBarController : public ViewController
{
    Q_OBJECT
public:
    explicit TabBarController(QObject *parent = nullptr);

    // The children, owned by the container; the first one is selected.
    void setViewControllers(const QList<ViewController *> &controllers);
    QList<ViewController *> viewControllers() const;

    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    ViewController *selectedViewController() const;

    TabBar *tabBar();
    QWidget *contentView();

signals:
    void selectedIndexChanged(int index);

protected:
    void loadView() override;
    QList<ViewController *> visibleChildren() const override;

private:
    void showSelected();
    QList<QPointer<ViewController>> m_children;
    int m_selected = 0;
    ContainerView *m_content = nullptr;
    TabBar *m_tabBar = nullptr;
    QSize m_laidOutFor;
};

} // namespace tide
