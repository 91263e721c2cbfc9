#pragma once
// The text-message composer. It shows the recipients and the message (its
// field named "短信内容"), which the user may still edit, and sends only when
// the user presses "发送"
// (object name "sms.send"); "取消" ("sms.cancel") sends nothing. On this
// machine sending appends the message to the outbox in the data folder (one
// JSON line each, platform/disk/JsonLines.h); nothing leaves the machine. The
// message counts as sent once its line is on the disk: meanwhile the
// composer takes no input and holds the program's quit (PhoneApp::holdQuit:
// a quit asked then goes ahead once the message is sent or not). The
// delegate then hears the result: cancelled (0), sent (1) or failed (2).
// The composer stands in front of the window it is presented over
// (WindowInFront), which takes no input until the composer has gone but can
// still be closed: that quits the program, the message under way sent
// first. Closing the composer's own window (or Esc) cancels it; while a
// message is being sent, it closes once the message is sent or not.
#include <QDialog>
#include <QPointer>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tide {

class MessageComposer;

enum class MessageComposeResult { Cancelled = 0, Sent = 1, Failed = 2 };

class MessageComposeDelegate
{
public:
    virtual ~MessageComposeDelegate() = default;
    // The user finished with the composer. The composer stays on screen until
    // dismissed (dismiss()); one that is still shown when this returns closes
    // itself.
    virtual void messageComposeViewController(MessageComposer *, MessageComposeResult) {}
};

class MessageComposer : public QDialog
{
    Q_OBJECT
public:
    explicit MessageComposer(QWidget *parent = nullptr);

    // Whether this machine can send texts (the setting "device/canSendText").
    static bool canSendText();

    void setRecipients(const QStringList &recipients);
    QStringList recipients() const { return m_recipients; }
    void setBody(const QString &body);
    QString body() const;
    // Not owned.
    void setMessageComposeDelegate(MessageComposeDelegate *delegate) { m_delegate = delegate; }

    // Shows the composer in front of the presenting widget's window; does not
    // wait.
    void present(QWidget *presenter);
    // Takes it off the screen (and deletes it later).
    void dismiss();

    QPushButton *sendButton() const { return m_send; }
    QPushButton *cancelButton() const { return m_cancel; }

    // What the buttons do. send() returns at once; the result follows from
    // the event loop once the outbox has been written.
    void send();
    void cancel();

    static QString outboxFile();

protected:
    void reject() override; // Esc or closing the window: cancelled

private:
    void finish(MessageComposeResult result);
    void updateSendButton();

    QStringList m_recipients;
    MessageComposeDelegate *m_delegate = nullptr;
    QLabel *m_to = nullptr;
    QPlainTextEdit *m_body = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_done = false;
    bool m_sending = false;
};

} // namespace tide
