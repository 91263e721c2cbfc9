/*
 * Pull-to-refresh strips for a ScrollView: a header above the content or a footer below it, each a
 * label with a spinner and a painted arrow. On the scroll view's didScroll the control moves
 * itself along. While the user drags, it switches between Idle and Pulling by how far past the
 * content's resting edge it has been pulled; letting go while Pulling begins refreshing.
 * Refreshing adds kHeight of inset on the control's side to hold it in view and runs the action.
 * endRefreshing takes that inset back and brings the offset into range. m_heldInset records the
 * room added, so endRefreshing and the destructor remove exactly that.
 */
#include "platform/ui/RefreshControl.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ScrollView.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace tide {

RefreshControl::RefreshControl(ScrollView *scrollView, bool header)
    : QWidget(scrollView)
    , m_scroll(scrollView)
    , m_header(header)
    , m_label(new QLabel(this))
    , m_spinner(new ActivityIndicatorView(ActivityIndicatorView::Gray, this))
{
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFont(Fonts::system(13));
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, QColor("#6f6f6f"));
    m_label->setPalette(pal);
    // The control ignores the mouse, so drags over it reach the scroll view.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(scrollView, &ScrollView::didScroll, this, &RefreshControl::scrolled);
    connect(scrollView, &ScrollView::didEndDragging, this, &RefreshControl::endedDragging);
    // Sets the first text, which place() measures to put the spinner.
    setState(Idle);
    place();
    show();
}

RefreshControl::~RefreshControl()
{
    // Let go of the scroll view: the room held open goes back.
    if (m_scroll && m_heldInset != 0) {
        QMarginsF inset = m_scroll->contentInset();
        if (m_header)
            inset.setTop(inset.top() - m_heldInset);
        else
            inset.setBottom(inset.bottom() - m_heldInset);
        m_scroll->setContentInset(inset);
    }
}

RefreshHeader::RefreshHeader(ScrollView *scrollView)
    : RefreshControl(scrollView, true)
{
}

RefreshFooter::RefreshFooter(ScrollView *scrollView)
    : RefreshControl(scrollView, false)
{
}

QString RefreshControl::text() const
{
    return m_label->text();
}

qreal RefreshControl::restingMaxY() const
{
    // The largest offset without the room this control holds.
    const QMarginsF inset = m_scroll->contentInset();
    // The footer's held inset is left out, so the resting edge stays put while it refreshes. For
    // example, content 1000 high in a 600-high view with no insets rests at 400. -inset.top() is
    // the floor when the content is shorter than the view.
    const qreal bottom = inset.bottom() - (m_header ? 0 : m_heldInset);
    return qMax(-inset.top(), m_scroll->contentSize().height() + bottom - m_scroll->height());
}

qreal RefreshControl::pulledDistance() const
{
    const qreal y = m_scroll->contentOffset().y();
    // How far the offset is above the rest position without the held room. For example, with no
    // other top inset an offset of -70 gives 70, whether or not a refresh holds room.
    if (m_header)
        return -y - (m_scroll->contentInset().top() - m_heldInset);
    return y - restingMaxY();
}

void RefreshControl::place()
{
    if (!m_scroll)
        return;
    const qreal y = m_scroll->contentOffset().y();
    // The header sits right above the content, the footer right below it.
    const qreal top = m_header ? -y - kHeight : m_scroll->contentSize().height() - y;
    setGeometry(0, qRound(top), m_scroll->width(), kHeight);
    // A footer stays hidden while there is no content for it to sit under.
    setVisible(m_header || m_scroll->contentSize().height() > 0);
    raise();
    m_label->setGeometry(0, 0, width(), kHeight);
    const int textW = m_label->fontMetrics().horizontalAdvance(m_label->text());
    // The spinner goes 30 px left of where the centred text starts.
    m_spinner->move((width() - textW) / 2 - 30, (kHeight - m_spinner->height()) / 2);
}

void RefreshControl::scrolled()
{
    place();
    // The state follows the pull only while a finger drags and no refresh runs, so momentum past
    // the edge never arms a refresh.
    if (!m_scroll || m_state == Refreshing || !m_scroll->isDragging())
        return;
    setState(pulledDistance() >= kHeight ? Pulling : Idle);
}

void RefreshControl::endedDragging()
{
    if (m_state == Pulling)
        beginRefreshing();
}

void RefreshControl::beginRefreshing()
{
    if (!m_scroll || m_state == Refreshing)
        return;
    setState(Refreshing);
    // The room is recorded so endRefreshing, the destructor and the distance sums take exactly
    // this much back.
    m_heldInset = kHeight;
    QMarginsF inset = m_scroll->contentInset();
    if (m_header)
        inset.setTop(inset.top() + kHeight);
    else
        inset.setBottom(inset.bottom() + kHeight);
    m_scroll->setContentInset(inset);
    // Brought into view from code; a finger that let go is followed by the
    // scroll view's own settling to the new inset.
    if (!m_scroll->isDragging() && !m_scroll->isDecelerating() && m_header)
        m_scroll->setContentOffset(QPointF(m_scroll->contentOffset().x(), -inset.top()), true);
    // The action runs after the inset is in place.
    if (m_action)
        m_action();
}

void RefreshControl::endRefreshing()
{
    // Only a refreshing control ends a refresh; repeated calls do nothing.
    if (!m_scroll || m_state != Refreshing)
        return;
    QMarginsF inset = m_scroll->contentInset();
    if (m_header)
        inset.setTop(inset.top() - m_heldInset);
    else
        inset.setBottom(inset.bottom() - m_heldInset);
    m_heldInset = 0;
    m_scroll->setContentInset(inset);
    setState(Idle);
    // While a finger is still down, the offset is left where it is.
    if (m_scroll->isDragging())
        return;
    const QPointF offset = m_scroll->contentOffset();
    const QPointF min = m_scroll->minimumOffset();
    const QPointF max = m_scroll->maximumOffset();
    // Otherwise the offset is brought back, animated, inside the range the smaller inset leaves;
    // for example, a header still showing at the old top goes back to the minimum.
    if (offset.y() < min.y())
        m_scroll->setContentOffset(QPointF(offset.x(), min.y()), true);
    else if (offset.y() > max.y())
        m_scroll->setContentOffset(QPointF(offset.x(), max.y()), true);
}

void RefreshControl::setState(State state)
{
    const bool changed = state != m_state;
    m_state = state;
    // Indexed by the state's value: one text per state, a set for the header and a set for the
    // footer.
    static const char *const header[] = {"下拉可以刷新", "松开立即刷新", "正在刷新…"};
    static const char *const footer[] = {"上拉加载更多", "松开立即加载", "正在加载…"};
    m_label->setText(QString::fromUtf8((m_header ? header : footer)[state]));
    if (state == Refreshing)
        m_spinner->startAnimating();
    else
        m_spinner->stopAnimating();
    place();
    update();
    // The handler runs only when the state really changes; repeated updates during a drag call
    // nothing.
    if (changed && m_stateChanged)
        m_stateChanged(state);
}

void RefreshControl::paintEvent(QPaintEvent *)
{
    // No arrow while refreshing: the spinner stands in its place.
    if (m_state == Refreshing)
        return;
    // An arrow beside the text: pointing the way to pull, turned round once
    // letting go would refresh.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int textW = m_label->fontMetrics().horizontalAdvance(m_label->text());
    p.translate((width() - textW) / 2.0 - 20, kHeight / 2.0);
    // Idle, the header's arrow points down and the footer's up; Pulling turns each round.
    bool down = m_header;
    if (m_state == Pulling)
        down = !down;
    if (!down)
        p.rotate(180);
    p.setPen(QPen(QColor("#8e8e93"), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The shaft and head are drawn around a point 20 px left of the text; the head at y 11 makes
    // the unrotated arrow point down.
    p.drawLine(QPointF(0, -12), QPointF(0, 11));
    QPainterPath head;
    head.moveTo(-6, 5);
    head.lineTo(0, 11);
    head.lineTo(6, 5);
    p.drawPath(head);
}

} // namespace tide
