/*
 * Builds the overlay from a translucent box widget holding a spinner, an optional custom view and
 * a word-wrapped label. relayout() sizes the overlay to its parent view and centres the box around
 * what the mode shows. It runs again on every change of mode, text or custom view, and on each
 * resize of the parent, which the event filter installed in the constructor catches. show() and
 * hide() track m_showing, take and give back the keyboard focus, and fade the box alone; every
 * hide ends in done(), which calls the hidden handler and queues deletion when removal on hide is
 * set. A delayed hide is a Scheduler task kept in m_hideTask and cancelled by any later show, hide
 * or destruction.
 */
#include "platform/ui/ProgressHUD.h"

#include "platform/threads/Scheduler.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/PaintInBands.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/View.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace tide {

namespace {
constexpr qint64 kFadeMs = 300;
constexpr int kMargin = 20;
// Gap between the indicator and the label, added only when the content already has height above
// the label.
constexpr int kPadding = 4;

// The dark rounded box and what it holds. The fades act on it alone: a fade
// of the whole overlay would draw the whole view it covers again, through
// a picture of its size, at every step. The box's translucent colour is
// painted by the painting thread alone (PaintInBands.h).
class HUDBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 10, 10);
        // The rounded path is filled through a callback that paintInBands calls with its own
        // painter; alpha 204 of 255 makes the box about 80% opaque black.
        paintInBands(p, box, [&box](QPainter &band) { band.fillPath(box, QColor(0, 0, 0, 204)); });
    }
};
} // namespace

ProgressHUD::ProgressHUD(QWidget *view)
    : QWidget(view)
    , m_boxView(new HUDBox(this))
    , m_spinner(new ActivityIndicatorView(ActivityIndicatorView::WhiteLarge, m_boxView))
    , m_label(new QLabel(m_boxView))
{
    // Clicks on the box fall through to the overlay itself, whose event() swallows them.
    m_boxView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    m_label->setPalette(pal);
    m_label->hide();
    m_label->setFont(Fonts::boldSystem(16));
    // StrongFocus lets show() take the keyboard focus, so key presses come to event() here and not
    // to the fields below.
    setFocusPolicy(Qt::StrongFocus);
    // The plain QWidget hide, not hide(bool): nothing fades and done() does not run before the
    // first show.
    QWidget::hide();
    // Resizes of the covered view reach eventFilter, which lays the overlay out again over the
    // whole view.
    if (view)
        view->installEventFilter(this);
}

ProgressHUD::~ProgressHUD()
{
    // Drops a delayed hide still waiting, so it cannot fire for an overlay that is gone.
    Scheduler::instance().cancel(m_hideTask);
}

ProgressHUD *ProgressHUD::showHUDAddedTo(QWidget *view, bool animated)
{
    auto *hud = new ProgressHUD(view);
    // Overlays made here delete themselves once hidden.
    hud->setRemoveFromSuperViewOnHide(true);
    hud->show(animated);
    return hud;
}

ProgressHUD *ProgressHUD::HUDForView(QWidget *view)
{
    // Only direct children count; the list is walked from its end, so the last added overlay that
    // is showing wins, and hidden ones still parented there are skipped.
    const auto list = view->findChildren<ProgressHUD *>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = list.size() - 1; i >= 0; --i) {
        if (list[i]->isShowing())
            return list[i];
    }
    return nullptr;
}

bool ProgressHUD::hideHUDForView(QWidget *view, bool animated)
{
    ProgressHUD *hud = HUDForView(view);
    if (!hud)
        return false;
    // Removal is forced, so even an overlay made with the constructor is deleted once hidden this
    // way.
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(animated);
    return true;
}

void ProgressHUD::setMode(Mode mode)
{
    m_mode = mode;
    relayout();
}

void ProgressHUD::setLabelText(const QString &text)
{
    m_label->setText(text);
    relayout();
}

QString ProgressHUD::labelText() const
{
    return m_label->text();
}

void ProgressHUD::setCustomView(QWidget *view)
{
    if (m_custom == view)
        return;
    if (m_custom)
        m_custom->deleteLater();
    m_custom = view;
    if (view) {
        view->setParent(m_boxView);
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    relayout();
}

void ProgressHUD::relayout()
{
    // The overlay always covers its parent's whole rect; with no parent it keeps its own size.
    if (QWidget *p = parentWidget())
        setGeometry(p->rect());
    // Text may use the overlay's width less four margins: two inside the box and one outside it on
    // each side. For example, a 320-wide view leaves 240 for the label.
    const int maxText = width() - 4 * kMargin;
    // The parts stacked in the box: indicator, label.
    QWidget *indicator = nullptr;
    if (m_mode == Indeterminate)
        indicator = m_spinner;
    else if (m_mode == CustomView)
        indicator = m_custom;
    // The spinner is visible and animating only while showing in indeterminate mode, so a hidden
    // overlay runs no animation.
    m_spinner->setVisible(m_mode == Indeterminate && m_showing);
    if (m_mode == Indeterminate && m_showing)
        m_spinner->startAnimating();
    else
        m_spinner->stopAnimating();
    if (m_custom)
        m_custom->setVisible(m_mode == CustomView);

    // A custom view that was given a size keeps it; otherwise its size hint is used.
    QSize indicatorSize =
        indicator ? (indicator->testAttribute(Qt::WA_Resized) ? indicator->size() : indicator->sizeHint()) : QSize();
    const QSizeF labelSize = measureText(m_label->text(), m_label->font(), maxText);
    const int contentW = qMax(indicatorSize.width(), qCeil(labelSize.width()));
    int contentH = indicatorSize.height();
    if (!labelSize.isEmpty())
        contentH += (contentH ? kPadding : 0) + qCeil(labelSize.height());
    // For example, a 37×37 indicator over a 60×20 label gives content 60 wide and 61 high
    // (37+4+20), and a 100×101 box.
    const int boxW = contentW + 2 * kMargin;
    const int boxH = contentH + 2 * kMargin;
    m_box = QRect((width() - boxW) / 2, (height() - boxH) / 2, boxW, boxH);
    m_boxView->setGeometry(m_box);

    // The parts, in the box's coordinates.
    int y = kMargin;
    if (indicator) {
        indicator->setGeometry((boxW - indicatorSize.width()) / 2, y, indicatorSize.width(), indicatorSize.height());
        // y now points past the indicator and the padding, where the label goes.
        y += indicatorSize.height() + kPadding;
    }
    // A label whose measured size is empty is hidden and takes no room.
    m_label->setVisible(!labelSize.isEmpty());
    if (!labelSize.isEmpty())
        m_label->setGeometry(kMargin, y, contentW, qCeil(labelSize.height()));
    m_boxView->update();
}

void ProgressHUD::show(bool animated)
{
    // A show cancels any delayed hide armed earlier, so that hide cannot take down this showing.
    Scheduler::instance().cancel(m_hideTask);
    m_hideTask = 0;
    m_showing = true;
    relayout();
    QWidget::show();
    raise();
    // The focus owner is recorded only when the overlay does not hold the focus yet; showing twice
    // would otherwise record the overlay itself.
    if (!hasFocus())
        m_focusBefore = window()->focusWidget();
    setFocus(Qt::OtherFocusReason);
    Animation::finishAll(this);
    if (animated) {
        // The box fades in; the overlay takes touches from the first moment.
        setAlpha(m_boxView, 0.02);
        animateAlpha(m_boxView, 1, kFadeMs);
    } else {
        setAlpha(m_boxView, 1);
    }
}

void ProgressHUD::hide(bool animated)
{
    Scheduler::instance().cancel(m_hideTask);
    m_hideTask = 0;
    // Hiding an overlay that is not showing only cancels its delayed hide: no done() and no
    // handler call.
    if (!m_showing)
        return;
    m_showing = false;
    Animation::finishAll(this);
    if (animated) {
        // The fade's callback checks the QPointer because the overlay may be deleted before the
        // fade ends, and it runs done() whatever flag it gets.
        QPointer<ProgressHUD> self(this);
        animateAlpha(m_boxView, 0, kFadeMs, [self](bool) {
            if (self)
                self->done();
        });
    } else {
        done();
    }
}

void ProgressHUD::hide(bool animated, qint64 afterDelayMs)
{
    Scheduler::instance().cancel(m_hideTask);
    // Each call replaces the pending task. The task clears m_hideTask before calling hide(), so
    // hide's own cancel does not aim at the task now running.
    m_hideTask = Scheduler::instance().after(afterDelayMs, this, [this, animated] {
        m_hideTask = 0;
        hide(animated);
    });
}

void ProgressHUD::done()
{
    m_spinner->stopAnimating();
    // The focus goes back to what had it, or nowhere; never on to the next
    // field as the Tab key would take it, which selects the field's text.
    if (hasFocus()) {
        QWidget *before = m_focusBefore;
        // Focus goes back only to a widget still alive, in this window, visible and enabled.
        if (before && before != this && before->window() == window() && before->isVisible() && before->isEnabled())
            before->setFocus(Qt::OtherFocusReason);
        else
            clearFocus();
    }
    m_focusBefore = nullptr;
    QWidget::hide();
    // Opacity is restored after hiding, so a later show without animation finds an opaque box.
    setAlpha(m_boxView, 1);
    // The handler runs once the overlay is hidden; deleteLater keeps the pointer it receives valid
    // during the call.
    if (m_hidden)
        m_hidden(this);
    if (m_removeOnHide)
        deleteLater();
}

bool ProgressHUD::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of the covered view matter; every event is passed on unchanged.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

bool ProgressHUD::event(QEvent *event)
{
    switch (event->type()) {
    // Everything meant for the views below stops here.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Returning true ends these events at the overlay, so nothing under it receives them.
        // Every other event, paint and focus included, goes to QWidget.
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

} // namespace tide
