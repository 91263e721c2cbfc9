// A quit asked while the share sheet or the text-message composer is up is
// never dropped, whether a quit signal asks it or the user closes the main
// window behind the page: with nothing sent the page is cancelled and the
// quit goes at once; with a line waiting for the disk the quit goes ahead
// once the page has reported, or, when the disk never answers, after the
// longest wait of a quit, the page taken off the screen unfinished. Each
// case runs in a process of its own, whose event loop the quit ends.
#include "DeviceServicesFixture.h"
#include "WindowSystemEvents.h"
#include "WriteFailures.h"

#include "platform/Settings.h"
#include "platform/services/MessageComposer.h"
#include "platform/services/ShareSheet.h"
#include "platform/threads/QuitSignals.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace tide;
using tide::test::DeviceServices;

namespace {

enum class Page { ShareSheet, MessageComposer };
// How the quit is asked: SIGTERM through the program's quit signals, or the
// main window closed by the window system while the page stands in front.
enum class Quit { Signal, MainWindowClosed };
// What the page has handed to the disk when the quit is asked.
enum class Disk { NothingSent, TakesIt, NeverAnswers };

struct Case
{
    Page page;
    Quit quit;
    Disk disk;
};

std::string describe(const Case &c)
{
    std::string text = c.page == Page::ShareSheet ? "share sheet" : "text message";
    text += c.quit == Quit::Signal ? ", SIGTERM" : ", the main window closed";
    const char *const disks[] = {", nothing sent", ", the disk takes it", ", the disk never answers"};
    return text + disks[int(c.disk)];
}

// Notes the report of either page in the same list as the program's end.
class Reports : public ShareKitDelegate, public MessageComposeDelegate
{
public:
    explicit Reports(QStringList *said)
        : m_said(said)
    {
    }
    void didFinishShareInViewController(const ShareResponse &) override { *m_said << "reported"; }
    void messageComposeViewController(MessageComposer *, MessageComposeResult) override { *m_said << "reported"; }

private:
    QStringList *m_said;
};

class HeldQuitDeathTest : public DeviceServices
{
protected:
    // In the test's own process: the page is opened (and, unless nothing is
    // sent, waits for the held writer), the quit is asked, and then the disk
    // takes the page's line or never answers. Ends the process with 0 when
    // the quit ended the event loop with status 0, in the order expected.
    [[noreturn]] void quitWhileThePageIsUp(const Case &c)
    {
        QWidget window;
        window.resize(320, 568);
        window.show();
        QStringList said;
        Reports reports(&said);
        PhoneApp &app = PhoneApp::instance();
        app.attachWindow(&window);
        app.launch();
        QObject::connect(&app, &PhoneApp::willTerminate, [&said] { said << "terminate"; });

        auto writer = std::make_unique<test::HeldWriter>();
        QPointer<QWidget> page;
        QPushButton *send = nullptr;
        if (c.page == Page::ShareSheet) {
            Settings::instance().set("kits/installed", "qq");
            ShareSheet *sheet = ShareKit::instance().presentSnsIconSheetView(&window, {}, "分享", {}, {"qq"}, &reports);
            page = sheet;
            send = sheet->buttonFor("qq");
        } else {
            auto *composer = new MessageComposer;
            composer->setRecipients({"10086"});
            composer->setBody("KTLL10");
            composer->setMessageComposeDelegate(&reports);
            composer->present(&window);
            page = composer;
            send = composer->sendButton();
        }
        if (c.disk != Disk::NothingSent)
            QTest::mouseClick(send, Qt::LeftButton);

        // Once the quit has been asked and met the page: whether the page
        // stayed, then the disk's answer or none.
        auto afterTheQuit = [&] {
            if (c.disk == Disk::NothingSent)
                return;
            said << (page && page->isVisible() ? "page stays" : "page closed");
            if (c.disk == Disk::TakesIt)
                writer->letGo();
            else
                Scheduler::instance().advance(PhoneApp::kQuitBoundMs);
        };
        // A quit posted while it is asked comes first.
        auto thenAfterTheQuit = [&] { QMetaObject::invokeMethod(qApp, afterTheQuit, Qt::QueuedConnection); };
        QuitSignals quitSignals([&] {
            QApplication::quit();
            thenAfterTheQuit();
        });
        if (c.quit == Quit::Signal) {
            ::kill(::getpid(), SIGTERM);
        } else {
            QTimer::singleShot(0, [&] {
                test::closeAsTheWindowSystemDoes(window.windowHandle());
                thenAfterTheQuit();
            });
        }
        // A quit dropped leaves the loop running.
        QTimer::singleShot(test::kWaitMs, [] { QApplication::exit(3); });
        const int status = QApplication::exec();

        // By what the disk was handed. Nothing sent, the quit closes the
        // page as the user does: it reports its cancel.
        const QStringList expected[] = {
            {"reported", "terminate"}, {"page stays", "reported", "terminate"}, {"page stays", "terminate"}};
        const qint64 waited = c.disk == Disk::NeverAnswers ? PhoneApp::kQuitBoundMs : 0;
        const bool shows = page && page->isVisible();
        if (quitSignals.isInstalled() && status == 0 && said == expected[int(c.disk)] && app.quitWaitedMs() == waited
            && !shows)
            std::_Exit(0);
        std::fprintf(stderr, "status %d, %s, waited %lld ms, the page %s\n", status, qPrintable(said.join(", ")),
                     app.quitWaitedMs(), shows ? "shows" : "is gone");
        std::_Exit(1);
    }
};

} // namespace

TEST_F(HeldQuitDeathTest, AQuitAskedWhileAPageIsUpGoesAheadOnceItReportsOrAfterTheLongestWait)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (Page page : {Page::ShareSheet, Page::MessageComposer}) {
        for (Quit quit : {Quit::Signal, Quit::MainWindowClosed}) {
            for (Disk disk : {Disk::NothingSent, Disk::TakesIt, Disk::NeverAnswers}) {
                const Case c{page, quit, disk};
                SCOPED_TRACE(describe(c));
                EXPECT_EXIT(quitWhileThePageIsUp(c), ::testing::ExitedWithCode(0), "");
            }
        }
    }
}
