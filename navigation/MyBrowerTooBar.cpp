/*
 * Builds four picture buttons side by side and hands every tap, with the tapped button, to a
 * delegate that the bar does not own.
 */
#include "navigation/MyBrowerTooBar.h"

#include "platform/images/Images.h"
#include "platform/ui/View.h"

MyBrowerTooBar::MyBrowerTooBar(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    tide::setBackgroundColor(this, Qt::white);
    // Each button is 80 points wide, placed at x 0, 80, 160 and 240; tags 11 to 14 let the
    // delegate tell them apart.
    m_leftBtn = makeButton(QRectF(0, 0, 80, 49), 11, QStringLiteral("left"));
    m_rightBtn = makeButton(QRectF(80, 0, 80, 49), 12, QStringLiteral("right"));
    m_cancelBtn = makeButton(QRectF(160, 0, 80, 49), 13, QStringLiteral("cancel"));
    m_refreshBtn = makeButton(QRectF(240, 0, 80, 49), 14, QStringLiteral("refresh"));
}

tide::Button *MyBrowerTooBar::makeButton(const QRectF &frame, int tag, const QString &name)
{
    auto *button = new tide::Button;
    tide::setFrame(button, frame);
    tide::setTag(button, tag);
    // The picture names follow the button's name: "left" uses left01.png when disabled, left02.png
    // normally and left03.png when highlighted.
    button->setBackgroundImage(tide::imageNamed(name + QStringLiteral("01.png")), tide::Button::Disabled);
    button->setBackgroundImage(tide::imageNamed(name + QStringLiteral("02.png")), tide::Button::Normal);
    button->setBackgroundImage(tide::imageNamed(name + QStringLiteral("03.png")), tide::Button::Highlighted);
    button->setAccessibleName(name);
    connect(button, &QAbstractButton::clicked, this, [this, button] { btnClick(button); });
    tide::addSubview(this, button);
    return button;
}

void MyBrowerTooBar::btnClick(tide::Button *button)
{
    // When get() gives no delegate, the tap is dropped.
    if (MyBrowerTooBarDelegate *d = m_delegate.get())
        d->myBrowertoobar(this, button);
}
