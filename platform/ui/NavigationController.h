#pragma once
// A navigation stack with its bar, as on the phone. The bar (44 points, plus
// the 20-point status-bar allowance on system 7 and later) shows the top
// controller's navigation item: its title view or title in the middle, its
// left and right items, and a back button when the controller is not the
// root and brings no left item of its own. Pushes slide the new screen in
// from the right, pops slide it out (0.35 s when animated); popped
// controllers owned by the stack are deleted once they are off screen.
#include "platform/ui/ShownPicture.h"
#include "platform/ui/ViewController.h"

#include <QColor>
#include <QPixmap>

class QLabel;

namespace tide {

class Button;
class NavigationController;
class SwipeGestureRecognizer;

// The look of every navigation bar of the program; screens set it once.
struct NavigationBarAppearance
{
    QPixmap backgroundImage;                // stretched over the whole bar
    QColor barTintColor = QColor("#f7f7f7"); // behind the image, or alone
    QColor titleColor = Qt::black;
    QColor itemColor = QColor("#007aff");   // the back button
};

class NavigationBar : public QWidget
{
    Q_OBJECT
public:
    explicit NavigationBar(QWidget *parent = nullptr);

    static void setAppearance(const NavigationBarAppearance &appearance);
    static NavigationBarAppearance appearance();
    // The bar's height in points, status-bar allowance included.
    static int barHeight();

    NavigationItem *item() const { return m_item; }
    // The back button while one is shown, else nullptr.
    Button *backButton() const;
    // The label that shows the title when the item has no title view.
    QLabel *titleLabel() const { return m_title; }

signals:
    void backTapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class NavigationController;
    void showItem(NavigationItem *item, bool backAllowed);
    void layoutItems();
    static QSizeF itemSize(QWidget *w);

    QPointer<NavigationItem> m_item;
    QMetaObject::Connection m_itemChanged;
    bool m_backAllowed = false;
    Button *m_back;
    QLabel *m_title;
    ShownPicture m_shownBackground;
};

class NavigationController : public ViewController
{
    Q_OBJECT
public:
    static constexpr qint64 kTransitionMs = 350;

    explicit NavigationController(ViewController *root, QObject *parent = nullptr);

    void pushViewController(ViewController *controller, bool animated);
    // The popped controller (still alive until the event loop turns), or
    // nullptr when only the root is left.
    ViewController *popViewController(bool animated);
    void popToRootViewController(bool animated);

    ViewController *topViewController() const;
    QList<ViewController *> viewControllers() const;

    NavigationBar *navigationBar();
    void setNavigationBarHidden(bool hidden, bool animated = false);
    bool isNavigationBarHidden() const { return m_barHidden; }

    // The area under the bar that holds the screens.
    QWidget *contentView();

    // The phone's swipe-back of the pushed pages: a rightward swipe on the
    // page's view pops it, animated (when it is the top page).
    static SwipeGestureRecognizer *addSwipeToPop(ViewController *page);

protected:
    void loadView() override;
    QList<ViewController *> visibleChildren() const override;

private:
    void layout();
    void updateBar();
    void transition(ViewController *from, ViewController *to, bool forward, bool animated,
                    std::function<void()> after);

    QList<QPointer<ViewController>> m_stack;
    ContainerView *m_content = nullptr;
    NavigationBar *m_bar = nullptr;
    bool m_barHidden = false;
};

} // namespace tide
