/*
 * Builds a white group header whose single title label starts 20 points in and spans the rest of
 * the width and the full height, reading "00" until set.
 */
#include "packages/ManageCollectionReusableView.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

ManageCollectionReusableView::ManageCollectionReusableView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    tide::setBackgroundColor(this, Qt::white);
    m_titleName = new QLabel(QStringLiteral("00"));
    m_titleName->setTextFormat(Qt::PlainText);
    m_titleName->setFont(tide::Fonts::system(17));
    m_titleName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tide::setFrame(m_titleName, QRectF(20, 0, frame.width() - 20, frame.height()));
    tide::addSubview(this, m_titleName);
}
