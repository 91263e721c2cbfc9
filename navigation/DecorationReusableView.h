#pragma once
// The framed white panel that the decoration layout puts behind a section.
#include "platform/ui/CollectionView.h"

class DecorationReusableView : public tide::CollectionReusableView
{
    Q_OBJECT
public:
    explicit DecorationReusableView(const QRectF &frame, QWidget *parent = nullptr);
    QWidget *decorationInsetView() const { return m_decorationInsetView; }

private:
    QWidget *m_decorationInsetView;
};
