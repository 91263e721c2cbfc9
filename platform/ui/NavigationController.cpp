/*
 * A stack of view controllers under a navigation bar, as on the phone. NavigationBar lays out the
 * top page's NavigationItem: left, right and title views or a plain title, plus a back button when
 * a page lies below and there is no left item. Its look is shared by all bars and can change while
 * they are shown. NavigationController adopts each pushed page. Push and pop move page views into
 * a content area and slide them with an Animation, sending appearance transitions only when the
 * controller has appeared itself; a popped page is released and deleted once its slide ends. The
 * view and bar are built lazily in loadView, which navigationBar() and contentView() force.
 */
#include "platform/ui/NavigationController.h"

#include "platform/services/DeviceInfo.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace tide {

namespace {
NavigationBarAppearance &currentAppearance()
{
    // One appearance, shared by every bar.
    static NavigationBarAppearance appearance;
    return appearance;
}

QPixmap backChevron(const QColor &color)
{
    const qreal scale = DeviceInfo::scale();
    // Made in device pixels with the ratio set, so it draws at 12×21 points; at scale 2 the pixmap
    // is 24×42.
    QPixmap pixmap(QSize(12, 21) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    // A left-pointing chevron inside the 12×21 box, with room for the 2.6-wide round pen.
    path.moveTo(10, 2);
    path.lineTo(2, 10.5);
    path.lineTo(10, 19);
    p.drawPath(path);
    return pixmap;
}
} // namespace

NavigationBar::NavigationBar(QWidget *parent)
    : QWidget(parent)
    , m_back(new Button(this))
    , m_title(new QLabel(this))
{
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Fonts::boldSystem(17));
    m_back->setTitle(QStringLiteral("返回"));
    m_back->setTitleFont(Fonts::system(17));
    // Hidden until layoutItems decides a back button belongs.
    m_back->hide();
    connect(m_back, &QAbstractButton::clicked, this, &NavigationBar::backTapped);
}

void NavigationBar::setAppearance(const NavigationBarAppearance &appearance)
{
    currentAppearance() = appearance;
    // Bars already on screen take the new look.
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *bar = qobject_cast<NavigationBar *>(w)) {
            bar->layoutItems();
            bar->update();
        }
    }
}

NavigationBarAppearance NavigationBar::appearance()
{
    return currentAppearance();
}

int NavigationBar::barHeight()
{
    // The 44-point bar sits below the status bar's allowance; items are centred in that 44-point
    // band.
    return 44 + DeviceInfo::statusBarAllowance();
}

Button *NavigationBar::backButton() const
{
    // Null while no back button is shown.
    return m_back->isHidden() ? nullptr : m_back;
}

QSizeF NavigationBar::itemSize(QWidget *w)
{
    // A widget that was never given a size takes its natural one.
    if (!w->testAttribute(Qt::WA_Resized))
        return w->sizeHint();
    // Otherwise the size the widget was given.
    return frame(w).size();
}

void NavigationBar::showItem(NavigationItem *item, bool backAllowed)
{
    // The previous item's views are hidden only if still parented to this bar, so views that
    // another bar has taken are left alone.
    if (m_item && m_item != item) {
        for (QWidget *w : {m_item->titleView(), m_item->leftItem(), m_item->rightItem()}) {
            if (w && w->parentWidget() == this)
                w->hide();
        }
    }
    // The old item's changes stop relaying this bar.
    disconnect(m_itemChanged);
    m_item = item;
    m_backAllowed = backAllowed;
    if (item)
        m_itemChanged = connect(item, &NavigationItem::changed, this, &NavigationBar::layoutItems);
    layoutItems();
}

void NavigationBar::layoutItems()
{
    const NavigationBarAppearance look = currentAppearance();
    const qreal top = DeviceInfo::statusBarAllowance();
    const qreal w = width();
    // Reparents the view into the bar and centres it vertically. For example, with top 20 and a
    // view 30 high, y = 20 + (44 − 30)/2 = 27.
    auto place = [&](QWidget *view, qreal x) {
        const QSizeF s = itemSize(view);
        if (view->parentWidget() != this)
            view->setParent(this);
        setFrame(view, QRectF(x, top + (44 - s.height()) / 2, s.width(), s.height()));
        view->show();
        view->raise();
    };
    QWidget *left = m_item ? m_item->leftItem() : nullptr;
    QWidget *right = m_item ? m_item->rightItem() : nullptr;
    QWidget *titleView = m_item ? m_item->titleView() : nullptr;

    // A back button needs a page below, an item and no left item, and the item must not hide it.
    const bool back = m_backAllowed && !left && m_item && !m_item->hidesBackButton();
    m_back->setVisible(back);
    if (back) {
        m_back->setImage(backChevron(look.itemColor));
        m_back->setTitleColor(look.itemColor);
        m_back->setTitleColor(look.itemColor.lighter(160), Button::Highlighted);
        // 6 extra points of width beside the chevron and title.
        m_back->resize(m_back->sizeHint() + QSize(6, 0));
        setFrame(m_back, QRectF(8, top + (44 - m_back->height()) / 2.0, m_back->width(), m_back->height()));
    }
    if (left)
        place(left, 8);
    // The right item ends 8 points from the bar's right edge.
    if (right)
        place(right, w - 8 - itemSize(right).width());
    if (titleView) {
        const QSizeF s = itemSize(titleView);
        place(titleView, (w - s.width()) / 2);
        m_title->hide();
    } else {
        const QString t = m_item ? m_item->title() : QString();
        m_title->setText(t);
        QPalette pal = m_title->palette();
        pal.setColor(QPalette::WindowText, look.titleColor);
        m_title->setPalette(pal);
        // The title spans from 70 points in to 70 points from the right: on a 375-wide bar, x = 70
        // and width = 235; an empty title is hidden.
        m_title->setGeometry(QRect(70, int(top), int(w) - 140, 44));
        m_title->setVisible(!t.isEmpty());
    }
    update();
}

void NavigationBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutItems();
}

void NavigationBar::paintEvent(QPaintEvent *)
{
    const NavigationBarAppearance look = currentAppearance();
    QPainter p(this);
    // The tint is painted first and shows wherever the background image is transparent.
    p.fillRect(rect(), look.barTintColor);
    if (!look.backgroundImage.isNull()) {
        m_shownBackground.draw(p, QRectF(rect()), look.backgroundImage);
    } else {
        // Without a background image, a half-point dark line marks the bar's bottom edge.
        p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), QColor(0, 0, 0, 60));
    }
}

NavigationController::NavigationController(ViewController *root, QObject *parent)
    : ViewController(parent)
{
    if (root) {
        // The root becomes a child and the first entry of the stack.
        adoptChild(root);
        m_stack << root;
    }
}

ViewController *NavigationController::topViewController() const
{
    // Entries whose controller was deleted are null and skipped, so the last live one is the top.
    for (int i = m_stack.size() - 1; i >= 0; --i) {
        if (m_stack[i])
            return m_stack[i];
    }
    return nullptr;
}

QList<ViewController *> NavigationController::viewControllers() const
{
    QList<ViewController *> list;
    for (const auto &c : m_stack) {
        if (c)
            list << c;
    }
    return list;
}

QList<ViewController *> NavigationController::visibleChildren() const
{
    if (ViewController *top = topViewController())
        return {top};
    return {};
}

void NavigationController::loadView()
{
    auto *v = new ContainerView;
    setBackgroundColor(v, Qt::white);
    m_content = new ContainerView(v);
    m_content->setObjectName("navigationContent");
    m_bar = new NavigationBar(v);
    // The bar's back button pops with animation.
    connect(m_bar, &NavigationBar::backTapped, this, [this] { popViewController(true); });
    v->setLayoutHandler([this] { layout(); });
    // Children are stretched to the content's size but keep their x, so a page's horizontal offset
    // during a slide survives a relayout.
    m_content->setLayoutHandler([this] {
        for (QWidget *child : subviews(m_content))
            child->setGeometry(child->geometry().x(), 0, m_content->width(), m_content->height());
    });
    setView(v);
    // Only the top page's view is put in place; the others load when they are shown.
    if (ViewController *top = topViewController()) {
        QWidget *tv = top->view();
        tv->setParent(m_content);
        tv->setGeometry(m_content->rect());
        tv->show();
    }
    updateBar();
}

NavigationBar *NavigationController::navigationBar()
{
    // Called for its effect: it loads the view, which creates the bar.
    view();
    return m_bar;
}

QWidget *NavigationController::contentView()
{
    view();
    return m_content;
}

void NavigationController::layout()
{
    if (!m_bar)
        return;
    // The bar's parent is the controller's own view, which sets the width and height for both bar
    // and content.
    const QWidget *v = m_bar->parentWidget();
    const int barH = NavigationBar::barHeight();
    m_bar->setGeometry(0, 0, v->width(), barH);
    m_bar->setVisible(!m_barHidden);
    const int top = m_barHidden ? 0 : barH;
    // With a hidden bar the content starts at the top; qMax keeps the height from going negative
    // in a view shorter than the bar.
    m_content->setGeometry(0, top, v->width(), qMax(0, v->height() - top));
}

// The change takes effect at once, without animation.
void NavigationController::setNavigationBarHidden(bool hidden, bool)
{
    m_barHidden = hidden;
    if (isViewLoaded())
        layout();
}

void NavigationController::updateBar()
{
    if (!m_bar)
        return;
    ViewController *top = topViewController();
    m_bar->showItem(top ? top->navigationItem() : nullptr, m_stack.size() > 1);
}

void NavigationController::transition(ViewController *from, ViewController *to, bool forward, bool animated,
                                      std::function<void()> after)
{
    // Without a view there is nothing to move, but the after step still runs, so a pop still
    // releases its page.
    if (!isViewLoaded()) {
        if (after)
            after();
        return;
    }
    QWidget *toView = to->view();
    toView->setParent(m_content);
    toView->setGeometry(m_content->rect());
    toView->show();
    toView->raise();
    // Going back, the leaving page stays above the one it uncovers.
    if (!forward && from && from->isViewLoaded())
        from->view()->raise(); // the leaving page slides out over the one below
    updateBar();

    // Appearance calls are made only while this controller has itself appeared, so pages pushed
    // before it is shown get none.
    const bool visible = appearance() == Appeared;
    if (visible) {
        if (from)
            from->beginAppearanceTransition(false, animated);
        to->beginAppearanceTransition(true, animated);
    }
    QPointer<ViewController> fromRef(from);
    QPointer<ViewController> toRef(to);
    // Pages are held by QPointer, so a page deleted during the slide is skipped; the old page's
    // view is hidden, and both views return to x = 0.
    auto finish = [fromRef, toRef, visible, after](bool) {
        if (fromRef && fromRef->isViewLoaded()) {
            fromRef->view()->hide();
            fromRef->view()->move(0, 0);
        }
        if (toRef && toRef->isViewLoaded())
            toRef->view()->move(0, 0);
        if (visible) {
            if (fromRef)
                fromRef->endAppearanceTransition();
            if (toRef)
                toRef->endAppearanceTransition();
        }
        if (after)
            after();
    };
    // With no animation, or no page to leave, everything finishes at once.
    if (!animated || !from) {
        finish(true);
        return;
    }
    const qreal w = m_content->width();
    QPointer<QWidget> fv = from->view();
    QPointer<QWidget> tv = toView;
    // For a forward slide with w = 300 at t = 0.5, the new page is at x = 150 and the old one at x
    // = −45.
    setTransitionAnimation(Animation::run(
        view(), kTransitionMs,
        [fv, tv, w, forward](qreal t) {
            // The new page comes in over the old one, which drifts a third
            // of the way the other way.
            if (forward) {
                if (tv)
                    tv->move(qRound(w * (1 - t)), 0);
                if (fv)
                    fv->move(qRound(-w * 0.3 * t), 0);
            } else {
                if (fv)
                    fv->move(qRound(w * t), 0);
                if (tv)
                    tv->move(qRound(-w * 0.3 * (1 - t)), 0);
            }
        },
        finish));
}

void NavigationController::pushViewController(ViewController *controller, bool animated)
{
    // Pushing null or a page already on the stack does nothing.
    if (!controller || m_stack.contains(controller))
        return;
    // Any running slide is finished first, so it cannot complete against the changed stack.
    finishTransitions();
    ViewController *from = topViewController();
    adoptChild(controller);
    m_stack << controller;
    transition(from, controller, true, animated, {});
}

ViewController *NavigationController::popViewController(bool animated)
{
    finishTransitions();
    // Deleted pages are dropped, so the size counts live pages only, and the root is never popped.
    m_stack.removeAll(nullptr);
    if (m_stack.size() <= 1)
        return nullptr;
    ViewController *popped = m_stack.takeLast();
    ViewController *to = topViewController();
    QPointer<ViewController> ref(popped);
    QPointer<NavigationController> self(this);
    // After the slide, the popped page is released and then deleted, but only if this controller
    // is still its parent.
    transition(popped, to, false, animated, [ref, self] {
        if (!ref)
            return;
        if (self)
            self->releaseChild(ref);
        if (ref->parent() == self.data())
            ref->deleteLater();
    });
    return popped;
}

void NavigationController::popToRootViewController(bool animated)
{
    finishTransitions();
    m_stack.removeAll(nullptr);
    if (m_stack.size() <= 1)
        return;
    // The pages between leave without appearing or disappearing.
    while (m_stack.size() > 2) {
        // Pages are taken from index 1 until only the root and the top remain. For example, A, B,
        // C, D loses B and C, then D is popped to reveal A.
        ViewController *middle = m_stack.takeAt(1);
        releaseChild(middle);
        if (middle->parent() == this)
            middle->deleteLater();
    }
    popViewController(animated);
}

SwipeGestureRecognizer *NavigationController::addSwipeToPop(ViewController *page)
{
    QPointer<ViewController> ref(page);
    // The recognizer belongs to the page's view; the swipe pops only if the page is still its
    // controller's top page when the swipe happens.
    return new SwipeGestureRecognizer(page->view(), SwipeGestureRecognizer::Right, [ref] {
        if (!ref)
            return;
        NavigationController *nav = ref->navigationController();
        if (nav && nav->topViewController() == ref)
            nav->popViewController(true);
    });
}

} // namespace tide
