/*
 * Runs the tab container. setViewControllers adopts the children and resets the selection to the
 * first one, and setSelectedIndex moves the selection. Both go through showSelected, which moves
 * the selected child's view into the content area and hides the others, and then both call
 * TabBar::refresh so the buttons match the children and the selected index. Once the container has
 * appeared, the outgoing and incoming children begin their unanimated appearance transitions
 * before the swap and end them after it. TabBar calls back into the controller for titles, for the
 * selection and for each tap.
 */
#include "platform/ui/TabBarController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

#include <QPainter>

namespace tide {

namespace {
// The controller's own title comes first. A navigation stack without a title borrows its first
// controller's title. Anything else gets an empty title.
QString tabTitle(ViewController *c)
{
    if (!c->title().isEmpty())
        return c->title();
    if (auto *nav = qobject_cast<NavigationController *>(c)) {
        const auto list = nav->viewControllers();
        if (!list.isEmpty())
            return list.first()->title();
    }
    return QString();
}
} // namespace

TabBar::TabBar(TabBarController *owner, QWidget *parent)
    : QWidget(parent)
    , m_owner(owner)
{
}

// Keeps the existing buttons and only adds or removes them at the end, so each button's captured
// index still equals its position. Every pass then sets every title and selected state and lays
// the buttons out in equal slices.
void TabBar::refresh()
{
    const auto children = m_owner->viewControllers();
    while (m_buttons.size() > children.size())
        delete m_buttons.takeLast();
    while (m_buttons.size() < children.size()) {
        auto *b = new Button(this);
        b->setTitleFont(Fonts::system(11));
        b->setTitleColor(QColor("#929292"));
        b->setTitleColor(QColor("#007aff"), Button::Selected);
        b->setTitleColor(QColor("#007aff"), Button::Selected | Button::Highlighted);
        const int index = m_buttons.size();
        // The index is captured by value, so this button always selects the tab at its own
        // position.
        connect(b, &QAbstractButton::clicked, this, [this, index] { m_owner->setSelectedIndex(index); });
        b->show();
        m_buttons << b;
    }
    for (int i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->setTitle(tabTitle(children[i]));
        m_buttons[i]->setSelected(i == m_owner->selectedIndex());
    }
    // n is at least 1, so an empty bar never divides by zero. Example: width 375 and 4 buttons
    // gives x = 0, 93, 187 and 281, each 93 wide, because of integer division.
    const int n = qMax<int>(1, int(m_buttons.size()));
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setGeometry(width() * i / n, 0, width() / n, height());
}

// Refreshing on resize and on show lets the buttons follow the bar's size and pick up children
// that changed while the bar was hidden.
void TabBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refresh();
}

void TabBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void TabBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor("#f7f7f7"));
    // Draws a half-point translucent black hairline along the top edge.
    p.fillRect(QRectF(0, 0, width(), 0.5), QColor(0, 0, 0, 60));
}

TabBarController::TabBarController(QObject *parent)
    : ViewController(parent)
{
}

// Running transitions are finished first so the old selection starts from a settled state. It then
// disappears, with callbacks only if the container has appeared, and its view is hidden.
void TabBarController::setViewControllers(const QList<ViewController *> &controllers)
{
    finishTransitions();
    ViewController *old = selectedViewController();
    const bool visible = appearance() == Appeared;
    if (old && visible)
        old->beginAppearanceTransition(false, false);
    if (old && old->isViewLoaded())
        old->view()->hide();
    if (old && visible)
        old->endAppearanceTransition();
    // Old children missing from the new list lose their logical parent. Those whose QObject parent
    // is this container are deleted later; the rest survive with their owner.
    for (const auto &c : std::as_const(m_children)) {
        if (c && !controllers.contains(c.data())) {
            releaseChild(c);
            if (c->parent() == this)
                c->deleteLater();
        }
    }
    // adoptChild makes the container the QObject parent of any child that has none. The selection
    // goes back to 0 even when the old selected child is still in the list.
    m_children.clear();
    for (ViewController *c : controllers) {
        adoptChild(c);
        m_children << c;
    }
    m_selected = 0;
    // Before the view is loaded nothing is shown; loadView calls showSelected later.
    if (isViewLoaded()) {
        showSelected();
        m_tabBar->refresh();
        ViewController *now = selectedViewController();
        // The new selection begins and ends appearing in one step, without animation.
        if (now && visible) {
            now->beginAppearanceTransition(true, false);
            now->endAppearanceTransition();
        }
    }
}

// Skips children whose QPointer has gone null, so positions in this list can differ from
// selectedIndex once a child has been deleted.
QList<ViewController *> TabBarController::viewControllers() const
{
    QList<ViewController *> list;
    for (const auto &c : m_children) {
        if (c)
            list << c;
    }
    return list;
}

ViewController *TabBarController::selectedViewController() const
{
    // Returns nullptr for an out-of-range index, and also for a deleted child through its
    // QPointer.
    if (m_selected < 0 || m_selected >= m_children.size())
        return nullptr;
    return m_children[m_selected];
}

// Only the selected child receives the appearance transitions that the base class forwards.
QList<ViewController *> TabBarController::visibleChildren() const
{
    if (ViewController *c = selectedViewController())
        return {c};
    return {};
}

void TabBarController::loadView()
{
    auto *v = new ContainerView;
    setBackgroundColor(v, Qt::white);
    m_content = new ContainerView(v);
    m_content->setObjectName("tabContent");
    // Every subview of the content area fills it, so the selected child's view follows the area's
    // size.
    m_content->setLayoutHandler([this] {
        for (QWidget *child : subviews(m_content))
            child->setGeometry(m_content->rect());
    });
    m_tabBar = new TabBar(this, v);
    // The two standard parts are placed when the container gets its size;
    // afterwards the screens may move them.
    v->setLayoutHandler([this, v] {
        // Lays out only when the size changes. Example: a 375x667 container gives a 375x618
        // content area and a bar at y 618 that is 49 high.
        if (v->size() == m_laidOutFor)
            return;
        m_laidOutFor = v->size();
        m_content->setGeometry(0, 0, v->width(), v->height() - TabBar::kHeight);
        m_tabBar->setGeometry(0, v->height() - TabBar::kHeight, v->width(), TabBar::kHeight);
    });
    setView(v);
    showSelected();
}

// Calling c->view() loads the selected child's view on its first showing. Unselected children that
// were never loaded stay unloaded.
void TabBarController::showSelected()
{
    for (int i = 0; i < m_children.size(); ++i) {
        ViewController *c = m_children[i];
        if (!c)
            continue;
        if (i == m_selected) {
            QWidget *cv = c->view();
            cv->setParent(m_content);
            cv->setGeometry(m_content->rect());
            cv->show();
        } else if (c->isViewLoaded()) {
            c->view()->hide();
        }
    }
}

// Out-of-range or already selected indexes are ignored, so the signal fires only on a real change.
// Before loading, it only records the index and emits.
void TabBarController::setSelectedIndex(int index)
{
    if (index < 0 || index >= m_children.size() || index == m_selected)
        return;
    finishTransitions();
    ViewController *from = selectedViewController();
    ViewController *to = m_children[index];
    m_selected = index;
    if (!isViewLoaded()) {
        emit selectedIndexChanged(index);
        return;
    }
    to->view();
    const bool visible = appearance() == Appeared;
    // Both children begin before the views swap and both end after it, so the will-callbacks see
    // the old screen and the did-callbacks see the new one.
    if (visible) {
        if (from)
            from->beginAppearanceTransition(false, false);
        to->beginAppearanceTransition(true, false);
    }
    showSelected();
    m_tabBar->refresh();
    if (visible) {
        if (from)
            from->endAppearanceTransition();
        to->endAppearanceTransition();
    }
    emit selectedIndexChanged(index);
}

// Loads the view first so that the parts built in loadView exist.
TabBar *TabBarController::tabBar()
{
    view();
    return m_tabBar;
}

QWidget *TabBarController::contentView()
{
    view();
    return m_content;
}

} // namespace tide
