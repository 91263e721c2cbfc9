/*
 * Implements the controller lifecycle: lazy view loading, a logical parent chain for finding the
 * enclosing navigation and tab containers, appearance states forwarded to visibleChildren, and
 * modal presentation over a window. Each window gets one WindowSizer child. It records the root
 * controller and keeps the root and presented views at the window's size; rootViewController reads
 * it and setRootViewController swaps roots. Presenting slides a view up from the bottom edge and
 * dismissing slides it back down. The Animation is stored so finishTransitions can end it early,
 * and the finish callbacks hold QPointers and end the appearance transitions.
 */
#include "platform/ui/ViewController.h"

#include "platform/LogCategories.h"
#include "platform/ui/Animation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"

#include <QEvent>
#include <QVariant>

namespace tide {

namespace {
// The slide time for presenting and dismissing, in milliseconds.
constexpr qint64 kPresentMs = 350;

// Keeps the window's root controller, and the root and presented views the
// size of their window.
class WindowSizer : public QObject
{
public:
    // A QPointer, so a deleted root reads as null.
    QPointer<ViewController> root;

    // Parented to the window, so it is destroyed with the window; its filter sees the window's own
    // resize events.
    explicit WindowSizer(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }
    void track(QWidget *view) { m_views << view; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Resize) {
            // Drops tracked views that have been deleted, then gives each remaining one the
            // window's full rect.
            m_views.removeAll(nullptr);
            for (const auto &v : std::as_const(m_views))
                v->setGeometry(m_window->rect());
        }
        return false;
    }

private:
    QWidget *m_window;
    QList<QPointer<QWidget>> m_views;
};

// Searches only the window's direct children. It uses dynamic_cast because WindowSizer declares no
// Q_OBJECT.
WindowSizer *findSizer(const QWidget *window)
{
    for (QObject *child : window->children()) {
        if (auto *sizer = dynamic_cast<WindowSizer *>(child))
            return sizer;
    }
    return nullptr;
}

// Creates a sizer on first use, so going through here leaves each window at most one sizer.
WindowSizer *sizerFor(QWidget *window)
{
    if (WindowSizer *sizer = findSizer(window))
        return sizer;
    return new WindowSizer(window);
}

// The controller that fills the window now: the root, or the last one
// presented over it.
ViewController *topFullScreen(ViewController *root)
{
    ViewController *top = root;
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    return top;
}
} // namespace

NavigationItem::NavigationItem(QObject *parent)
    : QObject(parent)
{
}

// The title and bar items are deleted with the item wherever they are parented; deleting a null
// pointer does nothing.
NavigationItem::~NavigationItem()
{
    delete m_titleView.data();
    delete m_left.data();
    delete m_right.data();
}

// Passing the same widget again does nothing. A different one schedules the old widget for
// deferred deletion, stores the new one (null clears the slot) and emits changed once.
void NavigationItem::replace(QPointer<QWidget> &slot, QWidget *view)
{
    if (slot == view)
        return;
    if (slot)
        slot->deleteLater();
    slot = view;
    emit changed();
}

void NavigationItem::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit changed();
}

void NavigationItem::setTitleView(QWidget *view)
{
    replace(m_titleView, view);
}

void NavigationItem::setLeftItem(QWidget *item)
{
    replace(m_left, item);
}

void NavigationItem::setRightItem(QWidget *item)
{
    replace(m_right, item);
}

void NavigationItem::setHidesBackButton(bool hides)
{
    if (hides == m_hidesBack)
        return;
    m_hidesBack = hides;
    emit changed();
}

ViewController::ViewController(QObject *parent)
    : QObject(parent)
{
}

ViewController::~ViewController()
{
    // The view goes with its controller, wherever it stands.
    delete m_view.data();
}

// On first call it runs loadView and falls back to the base white QWidget when an override sets no
// view, then calls viewDidLoad once. m_loading stops a view() call made inside loadView from
// recursing; that call returns whatever has been set so far, possibly nullptr.
QWidget *ViewController::view()
{
    if (!m_view && !m_loading) {
        m_loading = true;
        loadView();
        if (!m_view)
            ViewController::loadView();
        m_loading = false;
        viewDidLoad();
    }
    return m_view;
}

void ViewController::loadView()
{
    auto *v = new QWidget;
    setBackgroundColor(v, Qt::white);
    setView(v);
}

void ViewController::setView(QWidget *view)
{
    m_view = view;
}

// Keeps the navigation item's title in step.
void ViewController::setTitle(const QString &title)
{
    m_title = title;
    m_navigationItem.setTitle(title);
}

NavigationController *ViewController::navigationController() const
{
    // Walks the logical m_parent links set by adoptChild, not QObject parents, and returns the
    // nearest match.
    for (ViewController *c = m_parent; c; c = c->m_parent) {
        if (auto *nav = qobject_cast<NavigationController *>(c))
            return nav;
    }
    return nullptr;
}

TabBarController *ViewController::tabBarController() const
{
    for (ViewController *c = m_parent; c; c = c->m_parent) {
        if (auto *tab = qobject_cast<TabBarController *>(c))
            return tab;
    }
    return nullptr;
}

// Sets the logical parent, but takes QObject ownership only when the child has no owner.
void ViewController::adoptChild(ViewController *child)
{
    child->m_parent = this;
    if (!child->parent())
        child->setParent(this);
}

// Clears the link only when this is the recorded parent; ownership stays as it is.
void ViewController::releaseChild(ViewController *child)
{
    if (child->m_parent == this)
        child->m_parent = nullptr;
}

// A repeated call in the same direction is ignored, so nested containers don't send viewWillAppear
// twice. Appearing loads the view first. Example: from Disappeared, begin(true) moves to
// Appearing, and end moves to Appeared.
void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    if (appearing) {
        if (m_appearance == Appeared || m_appearance == Appearing)
            return;
        view();
        m_appearance = Appearing;
        m_transitionAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (m_appearance == Disappeared || m_appearance == Disappearing)
            return;
        m_appearance = Disappearing;
        m_transitionAnimated = animated;
        viewWillDisappear(animated);
    }
    for (ViewController *child : visibleChildren())
        child->beginAppearanceTransition(appearing, animated);
}

// Uses the animated flag stored when the transition began. With nothing pending it returns before
// reaching the children.
void ViewController::endAppearanceTransition()
{
    const bool animated = m_transitionAnimated;
    if (m_appearance == Appearing) {
        m_appearance = Appeared;
        viewDidAppear(animated);
    } else if (m_appearance == Disappearing) {
        m_appearance = Disappeared;
        viewDidDisappear(animated);
    } else {
        return;
    }
    for (ViewController *child : visibleChildren())
        child->endAppearanceTransition();
}

void ViewController::setTransitionAnimation(Animation *animation)
{
    m_transition = animation;
}

// Finishes the stored animation, forgets it, and then does the same down through visible children
// and any presented controller.
void ViewController::finishTransitions()
{
    if (m_transition)
        m_transition->finish();
    m_transition = nullptr;
    for (ViewController *child : visibleChildren())
        child->finishTransitions();
    if (m_presented)
        m_presented->finishTransitions();
}

void ViewController::presentViewController(ViewController *controller, bool animated,
                                           std::function<void()> completion)
{
    // A presenter holds one presented controller at a time; a null or second controller is logged
    // and dropped.
    if (!controller || m_presented) {
        qCWarning(lcApp, "tide: a controller can present only one controller at a time");
        return;
    }
    QWidget *window = isViewLoaded() ? view()->window() : keyWindow();
    if (!window)
        window = keyWindow();
    if (!window) {
        qCWarning(lcApp, "tide: nothing to present over: no window");
        return;
    }
    ViewController *root = rootViewController(window);
    // The controller now on top of the window is the one that disappears. When the window has no
    // root, that is the presenter itself.
    ViewController *covered = root ? topFullScreen(root) : this;
    covered->finishTransitions();

    m_presented = controller;
    controller->m_presenting = this;
    // Takes ownership only of an unparented controller; dismissal deletes the controller only in
    // that case.
    if (!controller->parent())
        controller->setParent(this);

    // The view goes straight onto the window above everything else, and the sizer keeps it
    // window-sized.
    QWidget *v = controller->view();
    v->setParent(window);
    sizerFor(window)->track(v);
    const QRect full = window->rect();
    v->setGeometry(full);
    v->raise();
    v->show();

    covered->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    QPointer<ViewController> coveredRef(covered);
    QPointer<ViewController> presented(controller);
    // The QPointers let the callback survive either controller being deleted during the slide.
    auto finish = [coveredRef, presented, completion](bool) {
        if (coveredRef) {
            if (coveredRef->isViewLoaded())
                coveredRef->view()->hide();
            coveredRef->endAppearanceTransition();
        }
        if (presented)
            presented->endAppearanceTransition();
        if (completion)
            completion();
    };
    if (animated) {
        // Starts one full height below. Example: a 375x667 window starts the view at y 667 and
        // eases it to y 0 over 350 ms.
        setFrame(v, QRectF(0, full.height(), full.width(), full.height()));
        controller->setTransitionAnimation(animateFrame(v, QRectF(full), kPresentMs, finish, Animation::EaseOut));
    } else {
        // Without animation, the covered view hides and both transitions end before this returns.
        finish(true);
    }
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    // Works on either side: the presenter is this when this presents something, else the
    // controller presenting this. With nothing presented, the completion runs at once.
    ViewController *presenter = m_presented ? this : m_presenting.data();
    if (!presenter || !presenter->m_presented) {
        if (completion)
            completion();
        return;
    }
    ViewController *presented = presenter->m_presented;
    presented->finishTransitions();
    // Anything the presented one presents goes with it.
    if (presented->m_presented)
        presented->dismissViewController(false);

    // What shows again: the presenter's full-screen controller.
    ViewController *uncovered = presenter;
    // Walks down the root's presented chain to the controller directly beneath the one leaving.
    if (QWidget *window = presented->view()->window()) {
        ViewController *root = rootViewController(window);
        if (root) {
            uncovered = root;
            while (uncovered->m_presented && uncovered->m_presented != presented)
                uncovered = uncovered->m_presented;
        }
    }
    // Shows the uncovered view before the slide so it lies visible underneath.
    if (uncovered->isViewLoaded())
        uncovered->view()->show();
    presented->beginAppearanceTransition(false, animated);
    uncovered->beginAppearanceTransition(true, animated);

    QPointer<ViewController> presenterRef(presenter);
    QPointer<ViewController> presentedRef(presented);
    QPointer<ViewController> uncoveredRef(uncovered);
    auto finish = [presenterRef, presentedRef, uncoveredRef, completion](bool) {
        if (presentedRef) {
            presentedRef->view()->hide();
            presentedRef->endAppearanceTransition();
            presentedRef->m_presenting = nullptr;
            // Deleted only when the presenter is its QObject parent.
            if (presentedRef->parent() == presenterRef.data())
                presentedRef->deleteLater();
        }
        // Frees the presenter's slot so it can present again.
        if (presenterRef)
            presenterRef->m_presented = nullptr;
        if (uncoveredRef)
            uncoveredRef->endAppearanceTransition();
        if (completion)
            completion();
    };
    QWidget *v = presented->view();
    if (animated) {
        // Slides down by its own height. Example: (0,0,375,667) ends at (0,667,375,667).
        const QRectF f = frame(v);
        presented->setTransitionAnimation(
            animateFrame(v, f.translated(0, f.height()), kPresentMs, finish, Animation::EaseIn));
    } else {
        finish(true);
    }
}

ContainerView::ContainerView(QWidget *parent)
    : QWidget(parent)
{
}

// Calls the layout handler after each resize.
void ContainerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_layout)
        m_layout();
}

// Dismisses anything over the old root without animation, then the old top begins disappearing.
// The new root is installed, window-sized and begins appearing, then the old root ends and hides
// and the new root ends. The old root is deleted only when the window owns it, and the window
// becomes the key window.
void setRootViewController(QWidget *window, ViewController *controller)
{
    ViewController *old = rootViewController(window);
    if (old == controller)
        return;
    if (old) {
        // Whatever is presented over the old root goes first.
        old->finishTransitions();
        if (old->presentedViewController())
            old->dismissViewController(false);
        topFullScreen(old)->beginAppearanceTransition(false, false);
    }
    sizerFor(window)->root = controller;
    setKeyWindow(window);
    if (controller) {
        if (!controller->parent())
            controller->setParent(window);
        QWidget *v = controller->view();
        v->setParent(window);
        sizerFor(window)->track(v);
        v->setGeometry(window->rect());
        v->show();
        v->raise();
        controller->beginAppearanceTransition(true, false);
    }
    if (old) {
        old->endAppearanceTransition();
        if (old->isViewLoaded())
            old->view()->hide();
        if (old->parent() == window)
            old->deleteLater();
    }
    if (controller)
        controller->endAppearanceTransition();
}

// Null for a null window or one that setRootViewController never reached.
ViewController *rootViewController(const QWidget *window)
{
    if (!window)
        return nullptr;
    WindowSizer *sizer = findSizer(window);
    return sizer ? sizer->root.data() : nullptr;
}

} // namespace tide
