// The sharing kit: registration, hand-back URLs, availability from the
// settings, and the share sheet driven like a user.
#include "DeviceServicesFixture.h"
#include "HeldThreadPool.h"

#include "platform/Settings.h"
#include "platform/disk/JsonLines.h"
#include "platform/services/ShareSheet.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QWidget>

using namespace tide;
using tide::test::DeviceServices;

namespace {
// Keeps every report the kit hands back, in arrival order, so a case can check both how many came
// and what each one carried.
class RecordingShareDelegate : public ShareKitDelegate
{
public:
    QList<ShareResponse> responses;
    void didFinishShareInViewController(const ShareResponse &r) override { responses << r; }
};

// Each case starts from DeviceServices::SetUp, then gives the sheets a shown, phone-sized page to
// stand over and a plain 40 x 40 picture to share; a case that needs another picture replaces it
// before it opens a sheet.
class Sharing : public DeviceServices
{
protected:
    void SetUp() override
    {
        DeviceServices::SetUp();
        page.resize(320, 568);
        page.show();
        picture.fill(Qt::darkCyan);
    }
    // Opens the sheet over the page with the app key from the settings, the fixed line, the
    // current picture and the given names, and reports go to shareDelegate; the result is null
    // when none of the names is usable.
    ShareSheet *openSheet(const QStringList &names)
    {
        return ShareKit::instance().presentSnsIconSheetView(&page, Settings::instance().value("kits/appKey"),
                                                           QStringLiteral("我装了云泽潮汐助手，推荐你也试试！"),
                                                           picture, names, &shareDelegate);
    }
    QWidget page;
    QPixmap picture{QSize(40, 40)};
    RecordingShareDelegate shareDelegate;
    // Every name the kit is offered; the installed setting decides which of them a sheet actually
    // shows.
    const QStringList allNames{"sina", "wxsession", "wxtimeline", "wxfavorite", "qq", "qzone"};
};
} // namespace

// The calls are compared as one whole list, so adding, dropping or reordering a registration step
// fails here; the URL passed in comes back as the redirect URL.
TEST_F(Sharing, RegistersFromTheSettingsInTheStartUpOrder)
{
    auto &kit = ShareKit::instance();
    kit.registerFromSettings("http://127.0.0.1:4555/us/app/id987654321");
    const auto r = kit.registration();
    EXPECT_EQ(r.calls, QStringList({"setAppKey", "setSinaSSOWithRedirectURL", "setWXAppId", "setQQWithAppId",
                                    "setSupportWebView", "setSupportQzoneSSO"}));
    EXPECT_EQ(r.appKey, "5a191421c9daaaf8971264f4");
    EXPECT_EQ(r.wxAppId, "wx1a2b3c4d5e6f7a8b");
    EXPECT_EQ(r.qqAppId, "100424468");
    EXPECT_EQ(r.qqAppKey, "c751d9f2a99dbda41fce809e8470105a");
    EXPECT_EQ(r.sinaRedirectURL, "http://127.0.0.1:4555/us/app/id987654321");
    EXPECT_TRUE(r.supportWebView);
    EXPECT_TRUE(r.supportQzoneSSO);
}

TEST_F(Sharing, TakesBackOnlyTheRegisteredPlatformsURLs)
{
    auto &kit = ShareKit::instance();
    kit.registerFromSettings("http://127.0.0.1:4555/us/app/id987654321");
    // Each URL carries whether the kit must claim it; the refused ones are an ordinary web
    // address, an unregistered id behind a registered prefix, and an empty URL.
    const struct
    {
        const char *url;
        bool taken;
    } cases[] = {
        {"wx1a2b3c4d5e6f7a8b://oauth?code=0a1b&state=s", true},
        {"tencent100424468://qzapp/mqzone/0", true},
        {"QQ05FC5B14://response", true}, // 100424468 in hexadecimal
        {"wb5a191421c9daaaf8971264f4://response", true},
        {"http://127.0.0.1/", false},
        {"wx0000000000000000://x", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kit.handleOpenURL(QUrl(c.url)), c.taken) << c.url;
    // Only the four claimed URLs are kept, so a refused URL leaves nothing in handledURLs.
    EXPECT_EQ(kit.handledURLs().size(), 4);
}

TEST_F(Sharing, BecameActiveIsCounted)
{
    // Two calls give a count of 2: each activation is counted on its own.
    ShareKit::instance().applicationDidBecomeActive();
    ShareKit::instance().applicationDidBecomeActive();
    EXPECT_EQ(ShareKit::instance().becameActiveCount(), 2);
}

TEST_F(Sharing, AvailabilityComesFromTheInstalledSetting)
{
    // With nothing in kits/installed, no app scheme opens and qq counts as absent, so openSheet
    // returns null and no sheet is left current.
    EXPECT_FALSE(SystemBrowser::canOpenURL(QUrl("sinaweibo://")));
    EXPECT_FALSE(SystemBrowser::canOpenURL(QUrl("weixin://")));
    EXPECT_FALSE(ShareKit::isQQInstalled());
    EXPECT_EQ(openSheet(allNames), nullptr) << "no usable platform: no sheet";
    EXPECT_EQ(ShareKit::instance().currentSheet(), nullptr);

    // The list is separated by a comma and a space here and both entries still count; sinaweibo
    // stays unavailable because it is not listed.
    Settings::instance().set("kits/installed", "weixin, qq");
    EXPECT_FALSE(SystemBrowser::canOpenURL(QUrl("sinaweibo://")));
    EXPECT_TRUE(SystemBrowser::canOpenURL(QUrl("weixin://")));
    EXPECT_TRUE(ShareKit::isQQInstalled());
}

TEST_F(Sharing, TheSheetOffersTheUsablePlatformsAndSharesOnConfirm)
{
    // The names are passed out of order, yet the sheet lists the usable ones in allNames' order,
    // and it drops qq and qzone because only sinaweibo and weixin are installed.
    Settings::instance().set("kits/installed", "sinaweibo,weixin");
    ShareSheet *sheet = openSheet({"qzone", "qq", "wxfavorite", "sina", "wxsession", "wxtimeline"});
    ASSERT_NE(sheet, nullptr);
    // The guard turns null once the sheet is deleted; that is how the end of the case tells that
    // the sheet closed itself.
    QPointer<ShareSheet> guard(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->platforms(), QStringList({"sina", "wxsession", "wxtimeline", "wxfavorite"}));
    EXPECT_EQ(sheet->buttonFor("qq"), nullptr);
    ASSERT_NE(sheet->buttonFor("wxsession"), nullptr);
    EXPECT_EQ(sheet->buttonFor("wxsession")->text(), QStringLiteral("微信好友"));
    EXPECT_TRUE(QFile::exists(ShareKit::outboxFile()) == false) << "nothing shared before the user chooses";

    QTest::mouseClick(sheet->buttonFor("wxsession"), Qt::LeftButton);
    // Shared once the picture and the line are on the disk; meanwhile the
    // sheet takes no other choice.
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    // The share completes asynchronously after the click, so the case polls until the delegate has
    // a report.
    ASSERT_TRUE(tide::test::waitFor([&] { return !shareDelegate.responses.isEmpty(); }));

    ASSERT_EQ(shareDelegate.responses.size(), 1);
    const ShareResponse &r = shareDelegate.responses.first();
    EXPECT_EQ(r.responseCode, ShareResponse::Success);
    // The response data is keyed by platform name, and its first key is the platform chosen.
    EXPECT_EQ(r.data.firstKey(), "wxsession");
    const auto outbox = JsonLines::readAll(ShareKit::outboxFile());
    ASSERT_EQ(outbox.size(), 1);
    EXPECT_EQ(outbox[0].value("platform").toString(), "wxsession");
    EXPECT_EQ(outbox[0].value("text").toString(), QStringLiteral("我装了云泽潮汐助手，推荐你也试试！"));
    // The outbox line names the picture relative to the outbox file's folder, so its full path is
    // rebuilt from that folder.
    const QString pictureFile = QFileInfo(ShareKit::outboxFile()).absolutePath() + "/" + outbox[0].value("image").toString();
    EXPECT_EQ(QImage(pictureFile).size(), picture.size());
    // qWait(0) runs the pending events, and sending DeferredDelete carries out any deleteLater, so
    // a sheet that closed that way is gone before the guard is checked.
    QTest::qWait(0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "the sheet closes";
}

TEST_F(Sharing, CancellingReportsFailureAndSharesNothing)
{
    Settings::instance().set("kits/installed", "qq");
    ShareSheet *sheet = openSheet(allNames);
    ASSERT_NE(sheet, nullptr);
    // Only qq is installed, so of the six names the sheet keeps qq and qzone.
    EXPECT_EQ(sheet->platforms(), QStringList({"qq", "qzone"}));
    // Cancelling reports at once, without waiting: right after the click there is exactly one
    // response, not Success, with no data and no outbox file written.
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    ASSERT_EQ(shareDelegate.responses.size(), 1);
    EXPECT_NE(shareDelegate.responses.first().responseCode, ShareResponse::Success);
    EXPECT_TRUE(shareDelegate.responses.first().data.isEmpty());
    EXPECT_FALSE(QFile::exists(ShareKit::outboxFile()));

    // Escape is a cancel too.
    sheet = openSheet(allNames);
    ASSERT_NE(sheet, nullptr);
    // Escape sent to the sheet adds a second response to the same list, this time Cancel.
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_EQ(shareDelegate.responses.size(), 2);
    EXPECT_EQ(shareDelegate.responses.last().responseCode, ShareResponse::Cancel);
}

TEST_F(Sharing, NoReportReachesAPageThatIsGone)
{
    Settings::instance().set("kits/installed", "weixin");
    // The page is made on the heap so that it can be deleted while its sheet is still open.
    auto *shortLived = new QWidget;
    shortLived->show();
    // An empty key and no picture are enough: the sheet opens because weixin is installed.
    ShareSheet *sheet = ShareKit::instance().presentSnsIconSheetView(shortLived, {}, "t", {}, allNames, &shareDelegate);
    ASSERT_NE(sheet, nullptr);
    QPointer<ShareSheet> guard(sheet);
    // Deleting the page deletes the sheet at once, and the delegate hears nothing.
    delete shortLived;
    EXPECT_TRUE(guard.isNull()) << "the sheet goes with its page";
    EXPECT_TRUE(shareDelegate.responses.isEmpty());
}

// A picture larger than the sheet shows it is made small as Qt's smooth
// scaling makes it, by the main thread alone (Qt's own scaling hands the
// rows of so large a picture to its thread pool and waits for them): with
// every thread of that pool held busy the sheet opens and shows the
// picture's four quarters, each in its colour, at 80 x 80 points.
TEST_F(Sharing, TheSheetsPictureIsMadeSmallWithQtsHelperThreadsHeld)
{
    Settings::instance().set("kits/installed", "weixin");
    // Quarter q is painted at column q % 2 and row q / 2, so red is top left, dark green top
    // right, blue bottom left and yellow bottom right.
    const QColor quarters[4] = {Qt::red, Qt::darkGreen, Qt::blue, Qt::yellow};
    QImage large(640, 640, QImage::Format_RGB32);
    {
        QPainter p(&large);
        for (int q = 0; q < 4; ++q)
            p.fillRect(QRect((q % 2) * 320, (q / 2) * 320, 320, 320), quarters[q]);
    }
    // At ratio 2 the 640-pixel image measures 320 x 320 points, four times the 80-point size the
    // sheet shows it at.
    large.setDevicePixelRatio(2);
    picture = QPixmap::fromImage(large);

    tide::test::HeldThreadPool held(5000);
    // Every thread of the pool must be held before the sheet opens; otherwise the case could pass
    // even with Qt's pool free.
    ASSERT_TRUE(held.holdsAll());
    ShareSheet *sheet = openSheet(allNames);
    ASSERT_NE(sheet, nullptr);
    held.goOn();
    auto *shown = sheet->findChild<QLabel *>(QStringLiteral("share.image"));
    ASSERT_NE(shown, nullptr);
    // The size is counted in points, so it stays 80 x 80 whatever pixel ratio the label's pixmap
    // has.
    EXPECT_EQ(shown->pixmap().deviceIndependentSize(), QSizeF(80, 80));
    const QImage painted = shown->grab().toImage();
    held.goOn();
    EXPECT_FALSE(held.gaveWay()) << "the sheet's picture waited for Qt's helper threads";
    // The picture sits in the middle of the label, so corner is the top left of its 80-point
    // square; a 120-point-wide label, for example, gives x = 20.
    const QPointF corner((shown->width() - 80) / 2.0, (shown->height() - 80) / 2.0);
    for (int q = 0; q < 4; ++q) {
        // Each quarter is 40 points wide and its middle is 20 points in, so q = 3 gives corner +
        // (60, 60).
        const QPointF middle = corner + QPointF(20 + 40 * (q % 2), 20 + 40 * (q / 2));
        // The grab is in device pixels, so the point is scaled by its ratio first: (60, 60) at
        // ratio 2 reads pixel (120, 120).
        EXPECT_EQ(painted.pixelColor((middle * painted.devicePixelRatio()).toPoint()), quarters[q]) << "quarter " << q;
    }
    // Cancelling closes the sheet, so none outlives the case.
    sheet->cancel();
}
