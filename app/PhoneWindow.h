#pragma once
// The phone's one window: a fixed screen of 320 x 568 points (320 x 480 for
// the 3.5-inch screen) holding the root view (tide::setRootViewController).
#include <QWidget>

class PhoneWindow : public QWidget
{
    Q_OBJECT
public:
    explicit PhoneWindow(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_framed = false;
};
