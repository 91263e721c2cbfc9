#pragma once
// The daily sign-in row of the user-centre tab: one wide button with a
// centred label. The tab decides its look and what a tap does.
#include "platform/ui/Button.h"

#include <QLabel>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class SignIngStatusView : public QWidget
{
    Q_OBJECT
public:
    explicit SignIngStatusView(const QRectF &frame, QWidget *parent = nullptr);

    // The button (15, 0, 290, 42.5) on "WillSign.png" with its label "签到".
    void createBth();

    tide::Button *SignBtn() const { return m_signBtn; }
    void setSignBtn(tide::Button *button) { m_signBtn = button; }
    QLabel *numLabel() const { return m_numLabel; }
    void setNumLabel(QLabel *label) { m_numLabel = label; }

private:
    QPointer<tide::Button> m_signBtn;
    QPointer<QLabel> m_numLabel;
};
