/*
 * Sets up the navigation title view's frame and, in the titled constructor, a full-size white
 * centred label over the blue fill that paintEvent draws.
 */
#include "common/MyNavgationView.h"

#include "common/LineLabel.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

#include <QPainter>

MyNavgationView::MyNavgationView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
}

MyNavgationView::MyNavgationView(const QRectF &frame, const tide::Text &andTitle, QWidget *parent)
    : MyNavgationView(frame, parent)
{
    m_background = QColor("#3e9be1");
    const QRectF b = tide::bounds(this);
    auto *label = new tide::LineLabel(this);
    tide::setFrame(label, QRectF(0, 0, b.width(), b.height()));
    // A title with no value leaves the label empty.
    label->setText(andTitle.value_or(QString()));
    label->setFont(tide::Fonts::system(20.0));
    label->setTextColor(Qt::white);
    label->setAlignment(Qt::AlignCenter);
    m_labelTitle = label;
}

void MyNavgationView::paintEvent(QPaintEvent *)
{
    // The bare constructor sets no colour, so nothing is painted and whatever lies behind shows
    // through.
    if (!m_background)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), *m_background);
}
