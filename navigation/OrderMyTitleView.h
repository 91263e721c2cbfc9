#pragma once
// The bar after the last card of the navigation page: one button across it,
// "定制我的首页", that opens the card management screen.
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"

class OrderMyTitleView : public tide::CollectionReusableView
{
    Q_OBJECT
public:
    explicit OrderMyTitleView(const QRectF &frame, QWidget *parent = nullptr);

    tide::Button *orderBtn() const { return m_orderBtn; }

private:
    tide::Button *m_orderBtn;
};
