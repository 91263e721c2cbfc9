/*
 * Builds one tappable row: a white widget with an icon at the left, a full-size button over the
 * whole row, and a title laid over that button. Touches reach the button, which calls clickButton,
 * and the button's tag then picks which delegate call is made.
 */
#include "usage/FlowBottomViews.h"

#include "platform/images/Images.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <QLabel>

FlowBottomViews::FlowBottomViews(const QRectF &frame, const QString &andBtoomName, const QString &andImageName,
                                 int andSelectTag, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    tide::setBackgroundColor(this, Qt::white);
    const qreal w = frame.width();
    const qreal h = frame.height();

    m_icon = new tide::ImageView(tide::imageNamed(andImageName), this);
    // The icon is square with side h - 20. For the 50-high rows this gives a 30 by 30 icon at (20,
    // 10), which leaves 10 above and below it.
    tide::setFrame(m_icon, QRectF(20, 10, h - 20, h - 20));

    m_button = new tide::Button(this);
    tide::setFrame(m_button, QRectF(0, 0, w, h));
    tide::setTag(m_button, andSelectTag);
    // The lambda passes m_button so that clickButton can read the tag set just above.
    connect(m_button, &QAbstractButton::clicked, this, [this] { clickButton(m_button); });

    // The title lets touches through to the button below it.
    m_title = new QLabel(andBtoomName, this);
    m_title->setTextFormat(Qt::PlainText);
    tide::setFrame(m_title, QRectF(60, 0, w - h + 30, h));
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_title->setFont(tide::Fonts::system(18));
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    m_title->setPalette(pal);
    tide::setUserInteractionEnabled(m_title, false);
}

void FlowBottomViews::clickButton(tide::Button *button)
{
    // With no delegate set, a touch does nothing.
    if (!m_delegate)
        return;
    // This is an exact comparison with 10. Every other tag, for example 11, ends in selectReport.
    if (tide::tag(button) == 10)
        m_delegate->selectFlowUser();
    else
        m_delegate->selectReport();
}
