// The code scanner, fed with pictures instead of camera frames: the codes it
// reads and hands to its delegate, the page closing after the first one, and
// its frame, dimming, hint and scan line.
#include "MainThreadProbe.h"
#include "SearchTestSupport.h"

#include "common/UIImageAddtion.h"
#include "navigation/RootViewController.h"
#include "platform/AlertView.h"
#include "platform/Animation.h"
#include "platform/Scheduler.h"
#include "platform/View.h"

#include <QAbstractButton>
#include <QDirIterator>
#include <QFileDialog>
#include <QLabel>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

using searchtest::NavTest;

namespace {

struct Results : QObject, CodeDelegate
{
    QList<tide::Text> texts;
    void rootViewController(RootViewController *, const tide::Text &result) override { texts << result; }
};

// A bar code made by the decoder library's own writer, on a white margin.
QImage barcode(ZXing::BarcodeFormat format, const std::string &text, int w, int h)
{
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(20).encode(text, w, h);
    QImage image(bits.width(), bits.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            image.setPixel(x, y, bits.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

const QString kNoCode = QStringLiteral("图片中没有可识别的二维码或条形码");

QString hintText(RootViewController *scanner)
{
    auto *label = qobject_cast<QLabel *>(scanner->hintLabel());
    return label ? label->text() : QString();
}

// A camera-like frame: the symbol small and off-centre on a grey scene.
QImage scene(const QImage &symbol)
{
    QImage frame(960, 720, QImage::Format_RGB32);
    frame.fill(QColor("#8a8f96"));
    QPainter p(&frame);
    p.drawImage(QPointF(300, 180), symbol);
    return frame;
}

} // namespace

TEST(ScannerCodes, ReadsTheFourKindsOnlyAndTellsLinksFromText)
{
    struct Case
    {
        QImage image;
        QStringList expected;
    };
    const Case cases[] = {
        {scene(UIImageAddtion::qrImageWithString(QStringLiteral("http://www.example.com/活动?id=7"), 240)),
         {QStringLiteral("http://www.example.com/活动?id=7")}},
        {scene(UIImageAddtion::qrImageWithString(QStringLiteral("会员卡 8848"), 200)), {QStringLiteral("会员卡 8848")}},
        {barcode(ZXing::BarcodeFormat::EAN13, "6901234567892", 400, 160), {QStringLiteral("6901234567892")}},
        {barcode(ZXing::BarcodeFormat::EAN8, "96385074", 300, 120), {QStringLiteral("96385074")}},
        {barcode(ZXing::BarcodeFormat::Code128, "TIDE-2024", 400, 120), {QStringLiteral("TIDE-2024")}},
        {barcode(ZXing::BarcodeFormat::PDF417, "not read", 400, 160), {}},
        {QImage(), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RootViewController::readCodes(c.image), c.expected);
}

class ScannerTest : public NavTest
{
protected:
    // The scanner on the stack, reporting to the results.
    RootViewController *openScanner(Results &results)
    {
        auto *scanner = new RootViewController;
        scanner->setDelegate(&results);
        nav()->pushViewController(scanner, false);
        settle();
        return scanner;
    }
    // A picture file holding an EAN-13 code.
    QString codeFile()
    {
        const QString file = sandbox.root() + "/code.png";
        EXPECT_TRUE(barcode(ZXing::BarcodeFormat::EAN13, "6901234567892", 400, 160).save(file));
        return file;
    }
};

TEST_F(ScannerTest, TheFirstCodeGoesToTheDelegateAndThePageCloses)
{
    Results results;
    RootViewController *scanner = openScanner(results);
    ASSERT_EQ(nav()->topViewController(), scanner);

    EXPECT_FALSE(scanner->decodeImage(scene(QImage(200, 200, QImage::Format_RGB32))));
    EXPECT_TRUE(results.texts.isEmpty());

    QPointer<RootViewController> alive(scanner);
    const QImage qr = scene(UIImageAddtion::qrImageWithString(QStringLiteral("http://m.example.com/"), 240));
    EXPECT_TRUE(scanner->decodeImage(qr));
    EXPECT_EQ(results.texts, QList<tide::Text>({QStringLiteral("http://m.example.com/")}));
    EXPECT_FALSE(scanner->isRunning());
    settle();
    EXPECT_NE(nav()->topViewController(), scanner);
    // A later frame is not reported again.
    if (alive)
        alive->decodeImage(qr);
    EXPECT_EQ(results.texts.size(), 1);
}

TEST_F(ScannerTest, APictureFileCanBeRead)
{
    Results results;
    RootViewController *scanner = openScanner(results);
    const QString file = codeFile();
    scanner->decodeImageFile(sandbox.root() + "/missing.png");
    EXPECT_TRUE(tide::test::waitFor([&] { return hintText(scanner) == kNoCode; })) << hintText(scanner).toStdString();
    scanner->decodeImageFile(file);
    EXPECT_TRUE(tide::test::waitFor([&] { return !results.texts.isEmpty(); }));
    EXPECT_EQ(results.texts, QList<tide::Text>({QStringLiteral("6901234567892")}));
}

// A picture file of 24 megapixels is read aside, as a camera frame is: the
// main thread is never held up at a stretch meanwhile (see
// MainThreadProbe::boundMs), and the code in the picture reaches the
// delegate.
TEST_F(ScannerTest, ALargePictureFileIsReadWithoutHoldingThePage)
{
    Results results;
    RootViewController *scanner = openScanner(results);
    QImage photo(6000, 4000, QImage::Format_RGB32);
    photo.fill(QColor("#8a8f96"));
    {
        QPainter p(&photo);
        p.drawImage(QPointF(2400, 1400),
                    UIImageAddtion::qrImageWithString(QStringLiteral("http://m.example.com/"), 1000));
    }
    const QString file = sandbox.root() + "/photo.jpg";
    ASSERT_TRUE(photo.save(file, "JPEG", 90));
    photo = QImage();

    // The scan line stands still, so that the page paints only when it
    // must: what the probe sees is the reading.
    tide::Scheduler::instance().setManual(true);
    const auto realTime = qScopeGuard([] { tide::Scheduler::instance().setManual(false); });
    settle();
    tide::test::MainThreadProbe probe;
    scanner->decodeImageFile(file);
    ASSERT_TRUE(tide::test::waitFor([&] { return !results.texts.isEmpty(); }, 120000));
    probe.stop();
    probe.print("24-megapixel picture file");
    EXPECT_EQ(results.texts, QList<tide::Text>({QStringLiteral("http://m.example.com/")}));
    EXPECT_LT(probe.longestBusyMs(), tide::test::MainThreadProbe::boundMs());
}

TEST_F(ScannerTest, FrameDimmingHintAndScanLine)
{
    tide::Scheduler::instance().setManual(true);
    auto *scanner = new RootViewController;
    nav()->pushViewController(scanner, false);
    settle();
    const QRectF f = tide::frame(scanner->logoImageView());
    EXPECT_EQ(f.center(), QPointF(160, 568 / 2.0 - 44));
    const QList<QWidget *> dims = scanner->dimmingViews();
    ASSERT_EQ(dims.size(), 4);
    EXPECT_EQ(tide::frame(dims[0]), QRectF(0, 0, f.x(), 568));
    EXPECT_EQ(tide::frame(dims[1]), QRectF(f.right(), 0, 320 - f.right(), 568));
    EXPECT_EQ(tide::frame(dims[2]), QRectF(f.x(), 0, f.width(), f.y()));
    EXPECT_EQ(tide::frame(dims[3]), QRectF(f.x(), f.bottom(), f.width(), 568 - f.bottom()));
    EXPECT_EQ(tide::frame(scanner->hintLabel()), QRectF(f.x() - 5, f.bottom(), f.width() + 10, 50));

    // The line runs from 20 below the frame's top to 10 above its bottom,
    // then starts again from the top.
    EXPECT_NEAR(tide::frame(scanner->line()).y(), 20, 0.5);
    tide::Scheduler::instance().advance(992);
    EXPECT_NEAR(tide::frame(scanner->line()).y(), f.height() - 10, 3);
    tide::Scheduler::instance().advance(40);
    EXPECT_LT(tide::frame(scanner->line()).y(), 40);
    window()->grab().save(searchtest::screenshotPath("scanner.png"));
    nav()->popViewController(false);
    settle();
    tide::Scheduler::instance().setManual(false);
}

// The scanner and its picture dialog write nothing outside the app's own
// folders: what the dialog remembers goes to the sandbox's preferences,
// owner-only, the camera framework's registry to its caches, and the user's
// home (here a temporary one) stays untouched.
TEST_F(ScannerTest, TheScannerAndItsPictureDialogWriteNothingOutsideTheAppsFolders)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());

    Results results;
    RootViewController *scanner = openScanner(results);
    const QString file = codeFile();
    scanner->chooseImageFile();
    QPointer<QFileDialog> dialog = scanner->view()->findChild<QFileDialog *>();
    ASSERT_TRUE(dialog);
    dialog->setDirectory(sandbox.root());
    dialog->selectFile(file);
    static_cast<QDialog *>(dialog.data())->accept(); // the dialog's open button
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    EXPECT_FALSE(dialog);
    EXPECT_TRUE(tide::test::waitFor([&] { return !results.texts.isEmpty(); }));
    settle();
    EXPECT_EQ(results.texts, QList<tide::Text>({QStringLiteral("6901234567892")}));

    QStringList written;
    QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        written << it.next();
    EXPECT_EQ(written, QStringList());
    const QFileInfo kept(sandbox.dataDir() + "/Library/Preferences/QtProject.conf");
    EXPECT_TRUE(kept.exists());
    EXPECT_EQ(kept.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                    QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_TRUE(QSettings(QSettings::UserScope, "QtProject").fileName().startsWith(sandbox.dataDir()));

    qputenv("HOME", oldHome);
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

// Without the scanner plugin the page still opens and closes, tells the user
// why no code can be read, and reads none.
TEST_F(ScannerTest, WithoutTheScannerPluginThePageSaysSoAndReadsNothing)
{
    searchtest::WithoutPlugins missing;
    Results results;
    RootViewController *scanner = openScanner(results);
    ASSERT_EQ(nav()->topViewController(), scanner);
    tide::AlertView *alert = tide::AlertView::current();
    ASSERT_TRUE(alert);
    const QString message = QStringLiteral("未安装扫码组件，无法识别二维码和条形码");
    EXPECT_EQ(alert->message(), message);
    EXPECT_TRUE(searchtest::shownAlertTexts().contains(message)) << searchtest::shownAlertTexts().join(" | ").toStdString();
    EXPECT_FALSE(scanner->isRunning());

    const QString file = codeFile();
    scanner->decodeImageFile(file);
    EXPECT_TRUE(tide::test::waitFor([&] { return hintText(scanner) == kNoCode; })) << hintText(scanner).toStdString();
    EXPECT_TRUE(RootViewController::readCodes(QImage(file)).isEmpty());
    EXPECT_TRUE(results.texts.isEmpty());
    alert->pressButton(0);
    auto *back = qobject_cast<QAbstractButton *>(scanner->navigationItem()->leftItem());
    ASSERT_TRUE(back);
    back->click();
    settle();
    EXPECT_NE(nav()->topViewController(), scanner);
}
