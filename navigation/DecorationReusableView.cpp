/*
 * Builds the decoration view with one inner panel whose white fill and grey border come from a
 * style sheet.
 */
#include "navigation/DecorationReusableView.h"

#include "platform/ui/View.h"

DecorationReusableView::DecorationReusableView(const QRectF &frame, QWidget *parent)
    : tide::CollectionReusableView(frame, parent)
{
    // Made with the view's own frame, as the phone's version does.
    m_decorationInsetView = new QWidget(this);
    // The frame's origin is applied again inside the view, so a frame starting at (10, 20) places
    // the panel 10 and 20 points in.
    tide::setFrame(m_decorationInsetView, frame);
    m_decorationInsetView->setObjectName(QStringLiteral("decorationInsetView"));
    // The object-name selector keeps the style from reaching child widgets.
    m_decorationInsetView->setStyleSheet(
        QStringLiteral("#decorationInsetView { background-color: white; border: 1px solid #e0e0e0; }"));
    // A plain QWidget paints a style-sheet background only with this attribute set.
    m_decorationInsetView->setAttribute(Qt::WA_StyledBackground, true);
}
