/*
 * Builds a dialog with a recipients label, an editable body and cancel and send buttons. It moves
 * one way through three states: idle, sending (m_sending), then done (m_done). send appends one
 * JSON line to the outbox and holds the program's quit. The write's callback posts the result back
 * to the main thread, where finish tells the delegate, closes the dialog if still shown and lets
 * the quit go. cancel and reject reach finish with Cancelled only while not sending, and finish
 * acts only once.
 */
#include "platform/services/MessageComposer.h"

#include "platform/LogCategories.h"
#include "platform/Settings.h"
#include "platform/disk/JsonLines.h"
#include "platform/disk/Sandbox.h"
#include "platform/threads/Clock.h"
#include "platform/threads/MainThread.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/WindowInFront.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tide {

MessageComposer::MessageComposer(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("MessageComposer"));
    setWindowTitle(QStringLiteral("新信息"));
    // Closing deletes the dialog, which is why the later code checks QPointer guards before
    // touching it.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);
    m_to = new QLabel(this);
    m_to->setObjectName(QStringLiteral("sms.to"));
    // Plain text, so recipient strings are never read as markup.
    m_to->setTextFormat(Qt::PlainText);
    m_to->setWordWrap(true);
    layout->addWidget(m_to);

    m_body = new QPlainTextEdit(this);
    m_body->setObjectName(QStringLiteral("sms.body"));
    m_body->setAccessibleName(QStringLiteral("短信内容"));
    layout->addWidget(m_body);

    auto *buttons = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("sms.cancel"));
    // Neither button is auto-default, so the dialog's default-button handling never presses send
    // or cancel on Enter.
    m_cancel->setAutoDefault(false);
    m_send = new QPushButton(QStringLiteral("发送"), this);
    m_send->setObjectName(QStringLiteral("sms.send"));
    m_send->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_send);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &MessageComposer::cancel);
    connect(m_send, &QPushButton::clicked, this, &MessageComposer::send);
    // An empty list leaves send disabled until a recipient that is not blank is set.
    setRecipients({});
}

bool MessageComposer::canSendText()
{
    // Only the exact text "1", after trimming, counts; an unset or other value means no.
    return Settings::instance().value(QStringLiteral("device/canSendText")).trimmed() == QLatin1String("1");
}

void MessageComposer::setRecipients(const QStringList &recipients)
{
    m_recipients = recipients;
    m_to->setText(QStringLiteral("收件人：") + recipients.join(QStringLiteral("、")));
    updateSendButton();
}

void MessageComposer::setBody(const QString &body)
{
    m_body->setPlainText(body);
    // What the user types goes after the text handed over.
    m_body->moveCursor(QTextCursor::End);
}

QString MessageComposer::body() const
{
    return m_body->toPlainText();
}

// Send is enabled only with at least one recipient that is not blank, and only while neither done
// nor sending. Example: {" ", ""} keeps it disabled; {" ", "a"} enables it.
void MessageComposer::updateSendButton()
{
    bool any = false;
    for (const QString &r : m_recipients)
        any = any || !r.trimmed().isEmpty();
    m_send->setEnabled(any && !m_done && !m_sending);
}

void MessageComposer::present(QWidget *presenter)
{
    // Without a presenter, the program's window is used. Reparenting keeps the current window
    // flags so the composer stays a dialog window.
    QWidget *over = presenter ? presenter->window() : PhoneApp::instance().window();
    if (over && parentWidget() != over)
        setParent(over, windowFlags());
    // In front of the window, which takes no input meanwhile but can still
    // be closed (the program's quit then waits for a message being sent).
    WindowInFront::show(this);
}

void MessageComposer::dismiss()
{
    // With WA_DeleteOnClose, this also deletes the composer.
    close();
}

void MessageComposer::send()
{
    // The enabled check also makes a direct call with no usable recipients do nothing.
    if (m_done || m_sending || !m_send->isEnabled())
        return;
    // Without the capability it fails at once: nothing is written and the quit is not held.
    if (!canSendText()) {
        qCInfo(lcSms) << "could not send a text to" << m_recipients;
        finish(MessageComposeResult::Failed);
        return;
    }
    QJsonArray to;
    for (const QString &r : m_recipients)
        to.append(r);
    const QJsonObject entry{{QStringLiteral("time"), Clock::now().toString(Qt::ISODateWithMs)},
                            {QStringLiteral("recipients"), to},
                            {QStringLiteral("body"), body()}};
    // The message is sent once it is in the outbox on the disk; until then
    // the composer takes nothing more.
    m_sending = true;
    // The hold is released in finish, once the result is known.
    PhoneApp::instance().holdQuit(this);
    m_send->setEnabled(false);
    m_cancel->setEnabled(false);
    m_body->setReadOnly(true);
    // The callback reads only these copies and goes back through MainThread::post before touching
    // the dialog, which may be gone by then.
    QPointer<MessageComposer> self(this);
    const QStringList recipients = m_recipients;
    JsonLines::append(outboxFile(), entry, [self, recipients](bool written, const QString &error) {
        if (!written)
            qCWarning(lcSms).noquote() << "the outbox was not written:" << error;
        qCInfo(lcSms) << (written ? "sent a text to" : "could not send a text to") << recipients;
        MainThread::post([self, written] {
            if (self)
                self->finish(written ? MessageComposeResult::Sent : MessageComposeResult::Failed);
        });
    });
}

void MessageComposer::cancel()
{
    // Ignored while sending: the outcome of the write decides the result.
    if (m_done || m_sending)
        return;
    finish(MessageComposeResult::Cancelled);
}

void MessageComposer::reject()
{
    // A message being sent is sent or not; the composer waits for which.
    if (m_sending)
        return;
    // cancel reports Cancelled first; QDialog::reject then hides the dialog, which also closes and
    // deletes it.
    cancel();
    QDialog::reject();
}

void MessageComposer::finish(MessageComposeResult result)
{
    // Only the first result counts; later calls from send's callback, cancel or reject do nothing.
    if (m_done)
        return;
    m_done = true;
    m_sending = false;
    m_send->setEnabled(false);
    m_cancel->setEnabled(false);
    m_body->setReadOnly(true);
    QPointer<MessageComposer> self(this);
    // The delegate may dismiss the composer and so delete it; self tells whether it survived.
    if (m_delegate)
        m_delegate->messageComposeViewController(this, result);
    if (self && self->isVisible())
        self->close();
    // Only reached while the composer still exists.
    if (self)
        PhoneApp::instance().letQuitGo(this);
}

QString MessageComposer::outboxFile()
{
    // One outbox file per data folder, below its Library folder.
    return Sandbox::dataDir() + QStringLiteral("/Library/Messages/outbox.jsonl");
}

} // namespace tide
