#pragma once
// Screens as the phone runs them: a view controller owns one view, built
// lazily the first time it is asked for (loadView, then viewDidLoad once),
// and is told when its view is about to appear and has appeared, or is about
// to disappear and has disappeared. Containers (navigation stacks, the tab
// container, the window's root and modal presentation) call these in the
// platform's order:
//
//   the incoming controller's viewDidLoad (first time only),
//   outgoing viewWillDisappear, incoming viewWillAppear,
//   ... the animation, if any ...
//   outgoing viewDidDisappear, incoming viewDidAppear.
//
// A container passes appearance on to the children it shows (a navigation
// stack to its top controller, the tab container to its selected stack).
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace tide {

class NavigationController;
class TabBarController;

// What a controller shows in a navigation bar while it is on top: a title or
// a title view, and left and right items (any widgets, usually buttons).
// Item widgets belong to the item; replacing one deletes the old widget.
class NavigationItem : public QObject
{
    Q_OBJECT
public:
    explicit NavigationItem(QObject *parent = nullptr);
    ~NavigationItem() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QWidget *titleView() const { return m_titleView; }
    void setTitleView(QWidget *view);
    QWidget *leftItem() const { return m_left; }
    void setLeftItem(QWidget *item);
    QWidget *rightItem() const { return m_right; }
    void setRightItem(QWidget *item);
    bool hidesBackButton() const { return m_hidesBack; }
    void setHidesBackButton(bool hides);

signals:
    void changed();

private:
    void replace(QPointer<QWidget> &slot, QWidget *view);
    QString m_title;
    QPointer<QWidget> m_titleView;
    QPointer<QWidget> m_left;
    QPointer<QWidget> m_right;
    bool m_hidesBack = false;
};

class ViewController : public QObject
{
    Q_OBJECT
public:
    enum Appearance { Disappeared, Appearing, Appeared, Disappearing };

    explicit ViewController(QObject *parent = nullptr);
    ~ViewController() override;

    // The view, loaded on first use.
    QWidget *view();
    bool isViewLoaded() const { return m_view != nullptr; }

    QString title() const { return m_title; }
    // Also the navigation item's title.
    void setTitle(const QString &title);
    NavigationItem *navigationItem() { return &m_navigationItem; }

    // The container that holds this controller, and the nearest navigation
    // stack and tab container above it.
    ViewController *parentViewController() const { return m_parent; }
    NavigationController *navigationController() const;
    TabBarController *tabBarController() const;

    // Full-screen modal presentation over the whole window: the controller's
    // view slides up over everything (0.35 s when animated) and what it
    // covers disappears. A presented controller without a QObject owner is
    // owned by its presenter and deleted after it is dismissed.
    void presentViewController(ViewController *controller, bool animated, std::function<void()> completion = {});
    // On the presenter or on the presented controller: takes the presented
    // one away again.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    ViewController *presentedViewController() const { return m_presented; }
    ViewController *presentingViewController() const { return m_presenting; }

    Appearance appearance() const { return m_appearance; }
    bool isAppeared() const { return m_appearance == Appeared; }

    // For containers: the two halves of an appearance change. Repeated calls
    // in the same direction do nothing.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    // Ends any running transition (a push, pop or presentation) at once,
    // here and in the children shown.
    void finishTransitions();

protected:
    // Makes the view; the default is a plain white view.
    virtual void loadView();
    // For loadView(): the view this controller shows.
    void setView(QWidget *view);
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}

    // Containers: the children that appear and disappear with this one.
    virtual QList<ViewController *> visibleChildren() const { return {}; }
    // Containers: adopt or let go of a child.
    void adoptChild(ViewController *child);
    void releaseChild(ViewController *child);
    // Containers: the animation of the transition under way, which
    // finishTransitions() ends.
    void setTransitionAnimation(class Animation *animation);

private:
    friend void setRootViewController(QWidget *window, ViewController *controller);
    QPointer<QWidget> m_view;
    bool m_loading = false;
    QString m_title;
    NavigationItem m_navigationItem;
    QPointer<ViewController> m_parent;
    QPointer<ViewController> m_presented;
    QPointer<ViewController> m_presenting;
    Appearance m_appearance = Disappeared;
    bool m_transitionAnimated = false;
    QPointer<class Animation> m_transition;
};

// A view that lays out its children itself whenever it is resized; the
// containers use it for the areas that hold their children's views.
class ContainerView : public QWidget
{
    Q_OBJECT
public:
    explicit ContainerView(QWidget *parent = nullptr);
    void setLayoutHandler(std::function<void()> handler) { m_layout = std::move(handler); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::function<void()> m_layout;
};

// The window's root view controller: its view fills the window and it
// appears. The window also becomes the key window. A controller without a
// QObject owner becomes the window's; the previous root disappears and is
// deleted when the window owned it.
void setRootViewController(QWidget *window, ViewController *controller);
ViewController *rootViewController(const QWidget *window);

} // namespace tide
