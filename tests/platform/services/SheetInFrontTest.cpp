// The share sheet and the text-message composer stand in front of the window
// they are shown over: that window takes no input, however it comes, until
// the page has gone, and an activation of it goes back to the page. Closing
// the page's own window cancels it, or, while what it sent waits for the
// disk, lets it finish first. (Closing the window behind quits the program:
// HeldQuitTest.cpp.)
#include "DeviceServicesFixture.h"
#include "WindowSystemEvents.h"
#include "WriteFailures.h"

#include "platform/Settings.h"
#include "platform/disk/JsonLines.h"
#include "platform/services/MessageComposer.h"
#include "platform/services/ShareSheet.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointingDevice>
#include <QPushButton>
#include <QTest>
#include <QWindow>

using namespace tide;
using tide::test::DeviceServices;

namespace {

// The two kinds of page; each case loops over kPages to run against both.
enum class Page { ShareSheet, MessageComposer };
constexpr Page kPages[] = {Page::ShareSheet, Page::MessageComposer};

const char *nameOf(Page page)
{
    return page == Page::ShareSheet ? "share sheet" : "text message";
}

// The ways the user acts on a window, each through the window system.
enum class Input { Click, Touch, Key };

// Notes either page's report in one list: "done", "cancelled" or "failed".
class Reports : public ShareKitDelegate, public MessageComposeDelegate
{
public:
    // Reports from both kinds of page, in the order they arrived.
    QStringList said;
    void didFinishShareInViewController(const ShareResponse &r) override
    {
        // A response that is neither Success nor Cancel is noted as failed.
        said << outcome(r.responseCode == ShareResponse::Success, r.responseCode == ShareResponse::Cancel);
    }
    void messageComposeViewController(MessageComposer *, MessageComposeResult result) override
    {
        said << outcome(result == MessageComposeResult::Sent, result == MessageComposeResult::Cancelled);
    }

private:
    // done is checked before cancelled, and a result that is neither gives "failed".
    static QString outcome(bool done, bool cancelled) { return done ? "done" : cancelled ? "cancelled" : "failed"; }
};

class SheetInFront : public DeviceServices
{
protected:
    void SetUp() override
    {
        DeviceServices::SetUp();
        // With qq installed, a share sheet opened with the single name qq is never null.
        Settings::instance().set("kits/installed", "qq");
        behind.resize(320, 568);
        button->setGeometry(20, 20, 120, 44);
        button->setFocusPolicy(Qt::NoFocus); // the keys stay the field's
        field->setGeometry(20, 80, 200, 44);
        // clicks counts the button's clicked signal; it is the measure of whether a click or a
        // touch got through.
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        behind.show();
        // Waits for the window to be exposed, so that input sent to its window handle can reach
        // it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&behind));
        // The field holds the focus, so a typed key lands in it.
        field->setFocus();
    }

    // Opened as the screens open it, over the window behind.
    QPointer<QWidget> open(Page page)
    {
        // An empty key and no picture, offering qq only.
        if (page == Page::ShareSheet)
            return ShareKit::instance().presentSnsIconSheetView(&behind, {}, "分享", {}, {"qq"}, &reports);
        // The composer is returned in a QPointer, so a case sees it turn null once it is deleted.
        auto *composer = new MessageComposer;
        composer->setRecipients({"10086"});
        composer->setBody("KTLL10");
        composer->setMessageComposeDelegate(&reports);
        composer->present(&behind);
        return composer;
    }
    // qobject_cast recognises a share sheet; any other page is taken to be a MessageComposer.
    static QPushButton *sendButton(QWidget *page)
    {
        if (auto *sheet = qobject_cast<ShareSheet *>(page))
            return sheet->buttonFor("qq");
        return static_cast<MessageComposer *>(page)->sendButton();
    }
    static QPushButton *cancelButton(QWidget *page)
    {
        if (auto *sheet = qobject_cast<ShareSheet *>(page))
            return sheet->cancelButton();
        return static_cast<MessageComposer *>(page)->cancelButton();
    }
    static qsizetype outboxLines(Page page)
    {
        // Counts the lines already in the outbox of that kind of page.
        return JsonLines::readAll(page == Page::ShareSheet ? ShareKit::outboxFile() : MessageComposer::outboxFile())
            .size();
    }

    // The user acts on the window behind: a click or a touch on its button,
    // a key typed into its field.
    void act(Input input)
    {
        // Static, so one touch device is created for the whole run and every call reuses it.
        static QPointingDevice *const touchScreen = QTest::createTouchDevice();
        // Input goes to the window handle rather than to the widget, so it takes the window-system
        // path, where a page standing in front can stop it.
        QWindow *surface = behind.windowHandle();
        // The button is a direct child of behind, so its centre is already in the window's
        // coordinates.
        const QPoint at = button->geometry().center();
        switch (input) {
        case Input::Click:
            QTest::mouseClick(surface, Qt::LeftButton, {}, at);
            break;
        case Input::Touch:
            QTest::touchEvent(surface, touchScreen).press(0, at);
            QTest::touchEvent(surface, touchScreen).release(0, at);
            break;
        case Input::Key:
            QTest::keyClick(surface, Qt::Key_A);
            break;
        }
    }
    // What the input has done so far.
    qsizetype reached(Input input) const { return input == Input::Key ? field->text().size() : clicks; }

    QWidget behind;
    QPushButton *button = new QPushButton("按钮", &behind);
    QLineEdit *field = new QLineEdit(&behind);
    int clicks = 0;
    Reports reports;
};

} // namespace

TEST_F(SheetInFront, TheWindowBehindTakesNoInputUntilThePageHasGone)
{
    const std::pair<Input, const char *> inputs[] = {
        {Input::Click, "a click"}, {Input::Touch, "a touch"}, {Input::Key, "a key"}};
    for (Page page : kPages) {
        for (const auto &[input, what] : inputs) {
            SCOPED_TRACE(std::string(nameOf(page)) + ", " + what);
            // reached grows across passes, so each pass takes its own baseline.
            const qsizetype before = reached(input);
            QPointer<QWidget> shown = open(page);
            ASSERT_TRUE(shown && shown->isVisible());
            act(input);
            const qsizetype whileUp = reached(input);
            EXPECT_EQ(whileUp, before) << "the page stands in front";

            QTest::mouseClick(cancelButton(shown), Qt::LeftButton);
            ASSERT_FALSE(shown && shown->isVisible());
            act(input);
            // Once the page is gone, the same input gets through exactly once.
            EXPECT_EQ(reached(input), whileUp + 1) << "the page has gone";
        }
    }
    // Two pages times three inputs gives six cancels, each reported as "cancelled".
    EXPECT_EQ(reports.said, QStringList(6, "cancelled"));
}

TEST_F(SheetInFront, AnActivationOfTheWindowBehindGoesBackToThePage)
{
    for (Page page : kPages) {
        SCOPED_TRACE(nameOf(page));
        QPointer<QWidget> shown = open(page);
        ASSERT_TRUE(shown);
        QWindow *const front = shown->windowHandle();
        // The case waits until the page's window has the focus before it activates the window
        // behind.
        ASSERT_TRUE(test::waitFor([&] { return QGuiApplication::focusWindow() == front; }));

        QList<QWindow *> active;
        // The connection lives with context, so it is cut at the end of each pass.
        QObject context;
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &context, [&](QWindow *w) {
            // Focus moving to no window is skipped, so active holds only real windows.
            if (w)
                active << w;
        });
        behind.activateWindow();
        // Focus must go first to the window behind and then back to the page, which makes at least
        // two entries.
        EXPECT_TRUE(test::waitFor([&] { return active.size() >= 2 && active.last() == front; }));
        EXPECT_EQ(active.value(0), behind.windowHandle()) << "the window behind was active in between";

        QTest::mouseClick(cancelButton(shown), Qt::LeftButton);
        // With the page gone, the activation stays with the window behind.
        behind.activateWindow();
        EXPECT_TRUE(test::waitFor([&] { return QGuiApplication::focusWindow() == behind.windowHandle(); }));
    }
}

TEST_F(SheetInFront, ClosingThePagesOwnWindowCancelsItOrLetsItFinishFirst)
{
    for (Page page : kPages) {
        for (bool sending : {false, true}) {
            SCOPED_TRACE(std::string(nameOf(page)) + (sending ? ", sending" : ", nothing sent"));
            reports.said.clear();
            const qsizetype linesBefore = outboxLines(page);
            // Made before the page opens, so that a send's write waits until letGo; when nothing
            // is sent it is only reset.
            auto writer = std::make_unique<test::HeldWriter>();
            QPointer<QWidget> shown = open(page);
            ASSERT_TRUE(shown);
            if (sending)
                QTest::mouseClick(sendButton(shown), Qt::LeftButton);

            // In a sending pass the page stays up and reports nothing until the write is let go;
            // otherwise the close cancels it at once.
            test::closeAsTheWindowSystemDoes(shown->windowHandle());
            if (sending) {
                EXPECT_TRUE(shown && shown->isVisible()) << "the page finishes first";
                EXPECT_TRUE(reports.said.isEmpty());
                writer->letGo();
                ASSERT_TRUE(test::waitFor([&] { return !reports.said.isEmpty(); }));
            }
            EXPECT_EQ(reports.said, QStringList{sending ? "done" : "cancelled"});
            EXPECT_FALSE(shown && shown->isVisible());
            // The writer is dropped and the disk flushed, so the outbox count below reads
            // everything written.
            writer.reset();
            DiskWriter::flush();
            // Each send adds exactly one outbox line; a cancel adds none.
            EXPECT_EQ(outboxLines(page), linesBefore + (sending ? 1 : 0));
        }
    }
}
