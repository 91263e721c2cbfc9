#pragma once
// The account header of the user-centre tab: an avatar and two lines, the
// subscriber's phone number and the balance in yuan. It only shows what it
// is given.
#include "platform/Text.h"

#include <QLabel>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class MeUserChargeView : public QWidget
{
    Q_OBJECT
public:
    // A white view of the frame with the avatar and both lines; the two
    // properties stay unset.
    MeUserChargeView(const QRectF &frame, const tide::Text &andPhoneNumber, const tide::Text &andChargeRemaining,
                     QWidget *parent = nullptr);

    // Builds the avatar and the labels for the view's size.
    void cretePhNumber(const tide::Text &phoneNumber, const tide::Text &andChargeRemaining);

    // Kept, and shown at once once the labels exist.
    void setUserPhoneNumber(const tide::Text &number);
    void setUserRemain(const tide::Text &remain);
    tide::Text userPhoneNumber() const { return m_userPhoneNumber; }
    tide::Text userRemain() const { return m_userRemain; }

    // The balance as the header writes it: the text's leading number with
    // two decimals and "元" ("0.00元" when it has none).
    static QString remainText(const tide::Text &remain);

    QLabel *labelNumber() const { return m_labelNumber; }
    QLabel *labelRemain() const { return m_labelRemain; }

private:
    QPointer<QLabel> m_labelNumber;
    QPointer<QLabel> m_labelRemain;
    tide::Text m_userPhoneNumber;
    tide::Text m_userRemain;
};
