#pragma once
// The bottom bar of the in-app browser: back (tag 11), forward (12), close
// (13) and reload (14), 80 x 49 points each from the left edge, on white. The
// bar only reports taps; its owner keeps the buttons' enabled states.
#include "common/WeakInterface.h"
#include "platform/ui/Button.h"

#include <QRectF>
#include <QWidget>

class MyBrowerTooBar;

class MyBrowerTooBarDelegate
{
public:
    virtual ~MyBrowerTooBarDelegate() = default;
    virtual void myBrowertoobar(MyBrowerTooBar * /*toobar*/, tide::Button * /*toolBarBtnClick*/) {}
};

class MyBrowerTooBar : public QWidget
{
    Q_OBJECT
public:
    explicit MyBrowerTooBar(const QRectF &frame, QWidget *parent = nullptr);

    tide::Button *leftBtn() const { return m_leftBtn; }
    tide::Button *rightBtn() const { return m_rightBtn; }
    tide::Button *cancelBtn() const { return m_cancelBtn; }
    tide::Button *refreshBtn() const { return m_refreshBtn; }

    // Not owned.
    MyBrowerTooBarDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(MyBrowerTooBarDelegate *delegate) { m_delegate = delegate; }

    // Every button's touch-up-inside: tells the delegate.
    void btnClick(tide::Button *button);

private:
    tide::Button *makeButton(const QRectF &frame, int tag, const QString &name);

    tide::Button *m_leftBtn;
    tide::Button *m_rightBtn;
    tide::Button *m_cancelBtn;
    tide::Button *m_refreshBtn;
    tide::WeakInterface<MyBrowerTooBarDelegate> m_delegate;
};
