// A quit asked while the share sheet or the text-message composer waits for
// the disk to take what the user sent is kept, not dropped: it goes ahead
// once the page has reported, or, when the disk never answers, after the
// longest wait of a quit, the page taken off the screen unfinished. Each
// case runs in a process of its own, whose event loop the quit ends.
#include "DeviceServicesFixture.h"
#include "WriteFailures.h"

#include "platform/Settings.h"
#include "platform/services/MessageComposer.h"
#include "platform/services/ShareSheet.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>

using namespace tide;
using tide::test::DeviceServices;

namespace {

enum class Page { ShareSheet, MessageComposer };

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
    // In the test's own process: the page waits for the held writer, the
    // quit is asked as a quit signal asks it, and then the disk takes the
    // page's line or never answers. Ends the process with 0 when the quit
    // ended the event loop with status 0, in the order expected.
    [[noreturn]] void quitWhileThePageWaits(Page kind, bool diskTakesIt)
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
        if (kind == Page::ShareSheet) {
            Settings::instance().set("kits/installed", "qq");
            ShareSheet *sheet = ShareKit::instance().presentSnsIconSheetView(&window, {}, "分享", {}, {"qq"}, &reports);
            page = sheet;
            QTest::mouseClick(sheet->buttonFor("qq"), Qt::LeftButton);
        } else {
            auto *composer = new MessageComposer;
            composer->setRecipients({"10086"});
            composer->setBody("KTLL10");
            composer->setMessageComposeDelegate(&reports);
            composer->present(&window);
            page = composer;
            QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
        }

        QTimer::singleShot(0, [&] {
            QApplication::quit();
            said << (page && page->isVisible() ? "page stays" : "page closed");
            if (diskTakesIt)
                writer->letGo();
            else
                Scheduler::instance().advance(PhoneApp::kLongestQuitHoldMs);
        });
        // A quit dropped leaves the loop running.
        QTimer::singleShot(test::kWaitMs, [] { QApplication::exit(3); });
        const int status = QApplication::exec();

        const QStringList expected =
            diskTakesIt ? QStringList{"page stays", "reported", "terminate"} : QStringList{"page stays", "terminate"};
        const qint64 waited = diskTakesIt ? 0 : PhoneApp::kLongestQuitHoldMs;
        const bool shows = page && page->isVisible();
        if (status == 0 && said == expected && app.quitWaitedMs() == waited && !shows)
            std::_Exit(0);
        std::fprintf(stderr, "status %d, %s, waited %lld ms, the page %s\n", status, qPrintable(said.join(", ")),
                     app.quitWaitedMs(), shows ? "shows" : "is gone");
        std::_Exit(1);
    }
};

} // namespace

TEST_F(HeldQuitDeathTest, AQuitAskedWhileAPageWaitsForTheDiskGoesAheadOnceItReportsOrAfterTheLongestWait)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (Page kind : {Page::ShareSheet, Page::MessageComposer}) {
        for (bool diskTakesIt : {true, false}) {
            SCOPED_TRACE(::testing::Message() << (kind == Page::ShareSheet ? "share sheet" : "text message")
                                              << (diskTakesIt ? ", the disk takes it" : ", the disk never answers"));
            EXPECT_EXIT(quitWhileThePageWaits(kind, diskTakesIt), ::testing::ExitedWithCode(0), "");
        }
    }
}
