#pragma once
// The pop-up in which a subscriber enters the invitation code, or the phone
// number, of whoever invited them. A non-empty entry is sent to the portal as
// typed; the pop-up leaves the window at once and, when the reply comes,
// stores the outcome under "isHasedYaoQing" ("1" accepted, "0" refused),
// tells its delegate and shows the portal's words in an alert ("提交成功！"
// when an accepting portal says nothing). A submission that gets no answer
// says why and leaves an accepted "1" as it is.
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include "usercentre/InvateCodeDelegate.h"

class QLineEdit;
namespace tide {
class Button;
class ImageView;
}

class InvateCode : public QWidget
{
    Q_OBJECT
public:
    explicit InvateCode(const QRectF &frame, QWidget *parent = nullptr);
    ~InvateCode() override;

    // Not owned; forgotten when the delegate (a QObject) goes away.
    void setDelegate(InvateCodeDelegate *delegate);
    InvateCodeDelegate *delegate() const;

    QLineEdit *pageTextField() const { return m_pageTextField; }
    tide::Button *submitButton() const { return m_submit; }
    tide::Button *cancelButton() const { return m_cancel; }
    tide::ImageView *card() const { return m_card; }

    // The action of both buttons, told apart by tag: 1 submits, any other
    // closes the pop-up.
    void clickButton(tide::Button *button);
    // Whether a submission of this pop-up waits for its reply.
    bool isSubmitting() const { return m_submitting; }

    // What the alert says when the portal accepts without a text of its own.
    static QString acceptedText();

private:
    enum class Submission { Accepted, Refused, Unanswered };
    void submitted(Submission submission, const QString &text);
    void leaveWindow();

    QLineEdit *m_pageTextField = nullptr;
    tide::ImageView *m_card = nullptr;
    tide::Button *m_submit = nullptr;
    tide::Button *m_cancel = nullptr;
    InvateCodeDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_submitting = false;
};
