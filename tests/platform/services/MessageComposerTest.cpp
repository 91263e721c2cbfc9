// The text-message composer: nothing is sent without the user's press.
#include "DeviceServicesFixture.h"
#include "TestSupport.h"

#include "platform/Settings.h"
#include "platform/disk/JsonLines.h"
#include "platform/scenario/ScenarioRunner.h"
#include "platform/services/MessageComposer.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace tide;
using tide::test::DeviceServices;

namespace {
// Records each result in order. By default it dismisses the composer as a delegate should;
// TheUsersEditIsWhatIsSentAndOnlyOnce turns that off to see the composer close itself.
class RecordingComposeDelegate : public MessageComposeDelegate
{
public:
    QList<MessageComposeResult> results;
    bool dismiss = true;
    void messageComposeViewController(MessageComposer *composer, MessageComposeResult result) override
    {
        results << result;
        if (dismiss)
            composer->dismiss();
    }
};

// Looks among top-level widgets, not the page's children, because the composer is a window of its
// own; returns the first visible one, or nullptr when none is shown.
MessageComposer *shownComposer()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *c = qobject_cast<MessageComposer *>(w); c && c->isVisible())
            return c;
    }
    return nullptr;
}

class Composer : public DeviceServices
{
protected:
    // The page is sized and shown before any test so the composer has a visible window to be
    // presented over.
    void SetUp() override
    {
        DeviceServices::SetUp();
        page.resize(320, 568);
        page.show();
    }
    // As the ordering screens open it: addressed, filled in, presented.
    QPointer<MessageComposer> compose(const QStringList &to, const QString &body)
    {
        // Created without a parent: it goes away through its own dismissal, and the QPointer
        // handed back turns null once it is deleted, which is how the tests check dismissal.
        auto *c = new MessageComposer;
        c->setRecipients(to);
        c->setBody(body);
        c->setMessageComposeDelegate(&composeDelegate);
        c->present(&page);
        return c;
    }
    void settle()
    {
        // A zero wait runs the queued events, such as a dismissal posted by the send or cancel
        // path.
        QTest::qWait(0);
        // Deletions requested with deleteLater are delivered here explicitly, so the QPointer
        // checks that follow see the composer gone.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QWidget page;
    RecordingComposeDelegate composeDelegate;
};
} // namespace

TEST_F(Composer, ConfirmingSendsToTheOutbox)
{
    ASSERT_TRUE(MessageComposer::canSendText());
    QPointer<MessageComposer> c = compose({"10086"}, "KTLL10");
    MessageComposer *shown = shownComposer();
    ASSERT_EQ(shown, c.data());
    EXPECT_EQ(shown->findChild<QLabel *>("sms.to")->text(), QStringLiteral("收件人：10086"));
    EXPECT_EQ(shown->findChild<QPlainTextEdit *>("sms.body")->toPlainText(), "KTLL10");
    // The outbox file must not exist before the press: presenting the composer alone writes
    // nothing.
    EXPECT_FALSE(QFile::exists(MessageComposer::outboxFile())) << "nothing before the press";

    QTest::mouseClick(shown->findChild<QPushButton *>("sms.send"), Qt::LeftButton);
    // Sent once the outbox's line is on the disk; meanwhile the composer
    // takes no other press.
    EXPECT_FALSE(shown->findChild<QPushButton *>("sms.cancel")->isEnabled());
    // The result comes only after the outbox line is written, so the test waits for it instead of
    // reading it at once.
    ASSERT_TRUE(tide::test::waitFor([&] { return !composeDelegate.results.isEmpty(); }));

    EXPECT_EQ(composeDelegate.results, QList<MessageComposeResult>{MessageComposeResult::Sent});
    const auto outbox = JsonLines::readAll(MessageComposer::outboxFile());
    ASSERT_EQ(outbox.size(), 1);
    EXPECT_EQ(outbox[0].value("recipients").toArray(), QJsonArray({"10086"}));
    EXPECT_EQ(outbox[0].value("body").toString(), "KTLL10");
    // Settled before the check because the dismissal deletes the composer later, not within the
    // delegate call.
    settle();
    EXPECT_TRUE(c.isNull()) << "dismissed";
}

TEST_F(Composer, CancellingSendsNothing)
{
    QPointer<MessageComposer> c = compose({"10086"}, "KTLL10");
    QTest::mouseClick(shownComposer()->findChild<QPushButton *>("sms.cancel"), Qt::LeftButton);
    EXPECT_EQ(composeDelegate.results, QList<MessageComposeResult>{MessageComposeResult::Cancelled});
    EXPECT_FALSE(QFile::exists(MessageComposer::outboxFile()));
    settle();
    EXPECT_TRUE(c.isNull());

    // Escape, and closing the window, cancel as well.
    c = compose({"10086"}, "x");
    // Escape and close() on two fresh composers each report Cancelled, giving three in all with
    // the button press above.
    QTest::keyClick(c.data(), Qt::Key_Escape);
    c = compose({"10086"}, "y");
    c->close();
    EXPECT_EQ(composeDelegate.results,
              QList<MessageComposeResult>({MessageComposeResult::Cancelled, MessageComposeResult::Cancelled,
                                           MessageComposeResult::Cancelled}));
    EXPECT_FALSE(QFile::exists(MessageComposer::outboxFile()));
}

TEST_F(Composer, TheUsersEditIsWhatIsSentAndOnlyOnce)
{
    composeDelegate.dismiss = false; // a delegate that forgets to dismiss
    QPointer<MessageComposer> c = compose({"10658"}, "KT");
    c->findChild<QPlainTextEdit *>("sms.body")->setPlainText(QStringLiteral("KT流量包"));
    // Two sends in a row: the outbox must hold one line, the edited body rather than the one
    // handed in, and the delegate one Sent.
    c->send();
    c->send();
    ASSERT_TRUE(tide::test::waitFor([&] { return !composeDelegate.results.isEmpty(); }));
    settle();
    EXPECT_EQ(composeDelegate.results, QList<MessageComposeResult>{MessageComposeResult::Sent});
    const auto outbox = JsonLines::readAll(MessageComposer::outboxFile());
    ASSERT_EQ(outbox.size(), 1);
    EXPECT_EQ(outbox[0].value("body").toString(), QStringLiteral("KT流量包"));
    // A second settle lets the composer that the delegate left on screen close and delete itself.
    settle();
    EXPECT_TRUE(c.isNull()) << "a composer left on screen closes itself";
}

TEST_F(Composer, WithoutARecipientThereIsNothingToSend)
{
    QPointer<MessageComposer> c = compose({}, "KT");
    // With no recipients the send button is disabled, and calling send() directly reports nothing;
    // cancel still reports Cancelled.
    EXPECT_FALSE(c->sendButton()->isEnabled());
    c->send();
    EXPECT_TRUE(composeDelegate.results.isEmpty());
    c->cancel();
    EXPECT_EQ(composeDelegate.results, QList<MessageComposeResult>{MessageComposeResult::Cancelled});
}

TEST_F(Composer, ADeviceWithoutTextsFails)
{
    // Setting device/canSendText to "0" makes canSendText() false; a send then reports Failed and
    // leaves no outbox file.
    Settings::instance().set("device/canSendText", "0");
    EXPECT_FALSE(MessageComposer::canSendText());
    QPointer<MessageComposer> c = compose({"10086"}, "KT");
    c->send();
    EXPECT_EQ(composeDelegate.results, QList<MessageComposeResult>{MessageComposeResult::Failed});
    EXPECT_FALSE(QFile::exists(MessageComposer::outboxFile()));
}

// A scenario reaches the composer, a window of its own over the page: it
// finds the message by its field's name, types after the text handed over,
// and presses the composer's buttons.
TEST_F(Composer, AScenarioEditsTheMessageAndPressesItsButtons)
{
    // Each case presses one of the composer's two buttons by its label; sent is the body the
    // outbox must then hold.
    const struct
    {
        const char *press;
        MessageComposeResult result;
        const char *sent; // nullptr: nothing in the outbox
    } cases[] = {
        {"发送", MessageComposeResult::Sent, "KTLL10 好"},
        {"取消", MessageComposeResult::Cancelled, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.press);
        // The outbox and results are cleared each round so the cancel case cannot see the line the
        // send case left.
        QFile::remove(MessageComposer::outboxFile());
        composeDelegate.results.clear();
        QPointer<MessageComposer> composer = compose({"10086"}, "KTLL10");
        // The runner is given the page, not the composer: the case shows it reaches a separate
        // window standing over it.
        ScenarioRunner runner(&page);
        QStringList log;
        runner.setLog([&](const QString &line) { log << line; });
        QString error;
        // Three steps: expect the recipient label's text, type into the message field after its
        // text, tap the button. Typing after "KTLL10" gives the expected body "KTLL10 好".
        ASSERT_TRUE(runner.setScript(
            QStringLiteral("expect 收件人：10086\ntype 短信内容 \" 好\"\ntap %1\n").arg(QString::fromUtf8(c.press)),
            &error))
            << error.toStdString();
        // run() returns 0 when every step succeeded; on failure the runner's reason and its log
        // are printed.
        EXPECT_EQ(runner.run(), 0) << runner.failure().toStdString() << log.join('\n').toStdString();
        ASSERT_TRUE(tide::test::waitFor([&] { return !composeDelegate.results.isEmpty(); }));
        EXPECT_EQ(composeDelegate.results, QList<MessageComposeResult>{c.result});
        const auto outbox = JsonLines::readAll(MessageComposer::outboxFile());
        if (c.sent) {
            ASSERT_EQ(outbox.size(), 1);
            EXPECT_EQ(outbox[0].value("body").toString(), QString::fromUtf8(c.sent));
        } else {
            EXPECT_TRUE(outbox.isEmpty());
        }
        settle();
        EXPECT_TRUE(composer.isNull()) << "dismissed";
    }
}
