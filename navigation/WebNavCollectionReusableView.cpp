/*
 * Builds a white section header holding one plain-text title label.
 */
#include "navigation/WebNavCollectionReusableView.h"

#include "platform/ui/View.h"

WebNavCollectionReusableView::WebNavCollectionReusableView(const QRectF &frame, QWidget *parent)
    : tide::CollectionReusableView(frame, parent)
{
    tide::setBackgroundColor(this, Qt::white);
    m_HeadtitleName = new QLabel(this);
    m_HeadtitleName->setTextFormat(Qt::PlainText);
    // Inset 20 from the left, filling the remaining width and the full height.
    tide::setFrame(m_HeadtitleName, QRectF(20, 0, frame.width() - 20, frame.height()));
    m_HeadtitleName->setText(QStringLiteral("00"));
}
