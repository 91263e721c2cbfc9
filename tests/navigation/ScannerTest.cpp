// The code scanner: the codes its reader's process reads from pictures and
// from the frames of a simulated camera (a scanner plugin of the tests'), the
// first one handed to its delegate and the page closing; the window's event
// loop while the camera's frames are read; its frame, dimming, hint and scan
// line; the memory its visits keep; pictures that would hold its decoders or
// its code reader for minutes, a reader that hangs, and a quit while it reads.
#include "MainThreadProbe.h"
#include "PictureFaults.h"
#include "PngChunks.h"
#include "SearchTestSupport.h"

#include "common/UIImageAddtion.h"
#include "navigation/RootViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/engines/CodeScanner.h"
#include "platform/scenario/CutLabels.h"
#include "platform/disk/DataFolderLock.h"
#include "platform/services/DeviceInfo.h"
#include "platform/pictures/PictureJobs.h"
#include "platform/engines/Plugins.h"
#include "platform/disk/Sandbox.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/View.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

using searchtest::NavTest;
using tide::test::waitFor;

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

// A picture of 2048 x 2048 tiled with the corner marks of QR codes (a few
// kilobytes as a PNG): the code reader tries every three of its 1,369 marks
// as the corners of one code, minutes of work.
QImage qrCorners()
{
    QImage image(2048, 2048, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    const int module = 6, step = 9 * module;
    for (int y = 0; y + 7 * module < image.height(); y += step) {
        for (int x = 0; x + 7 * module < image.width(); x += step) {
            p.fillRect(x, y, 7 * module, 7 * module, Qt::black);
            p.fillRect(x + module, y + module, 5 * module, 5 * module, Qt::white);
            p.fillRect(x + 2 * module, y + 2 * module, 3 * module, 3 * module, Qt::black);
        }
    }
    return image;
}

// Whether the process has ended (gone, or a zombie no one has reaped).
// System calls alone: it also runs at the very end of a process.
bool ended(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    char line[1024];
    const ssize_t n = ::read(fd, line, sizeof line - 1);
    ::close(fd);
    if (n <= 0)
        return true;
    line[n] = '\0';
    // "pid (name) state ...": the name may hold spaces and brackets.
    const char *close = std::strrchr(line, ')');
    return !close || close[1] == '\0' || close[2] == 'Z';
}

const QString kCardText = QStringLiteral("会员卡 8848");

QImage cardCode()
{
    return scene(UIImageAddtion::qrImageWithString(kCardText, 200));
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
        // A camera frame as some cameras give them: bytes red, green, blue.
        {scene(UIImageAddtion::qrImageWithString(QStringLiteral("会员卡 8848"), 200))
             .convertToFormat(QImage::Format_RGBX8888),
         {QStringLiteral("会员卡 8848")}},
        {barcode(ZXing::BarcodeFormat::EAN13, "6901234567892", 400, 160), {QStringLiteral("6901234567892")}},
        {barcode(ZXing::BarcodeFormat::EAN8, "96385074", 300, 120), {QStringLiteral("96385074")}},
        {barcode(ZXing::BarcodeFormat::Code128, "TIDE-2024", 400, 120), {QStringLiteral("TIDE-2024")}},
        {barcode(ZXing::BarcodeFormat::PDF417, "not read", 400, 160), {}},
        {QImage(), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RootViewController::readCodes(c.image), c.expected);
}

// One reader's process reads one picture after another: it is started once.
TEST(ScannerCodes, OneReaderProcessReadsOnePictureAfterAnother)
{
    ASSERT_EQ(RootViewController::readCodes(cardCode()), QStringList({kCardText}));
    const tide::CodeScanner::Counts before = tide::CodeScanner::counts();
    ASSERT_GT(before.pid, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(RootViewController::readCodes(cardCode()), QStringList({kCardText}));
    const tide::CodeScanner::Counts after = tide::CodeScanner::counts();
    EXPECT_EQ(after.pid, before.pid);
    EXPECT_EQ(after.started, before.started);
    EXPECT_EQ(after.readings, before.readings + 5);
}

// A reader that burns processor time on a picture (QR corners: minutes of
// work) ends itself at its limit; one that hangs (here stopped) is ended
// once it has had no processor time for a while. Either reading finds
// nothing, the process is gone, and the next reading starts a new one and
// reads as ever.
TEST(ScannerCodes, AReaderThatBurnsOrHangsIsReplacedAndTheNextReadingWorks)
{
    const struct
    {
        const char *name;
        QImage picture;
        bool stopped; // the reader is stopped before the reading
    } cases[] = {
        {"burns", qrCorners(), false},
        {"hangs", cardCode(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(RootViewController::readCodes(cardCode()), QStringList({kCardText}));
        const tide::CodeScanner::Counts before = tide::CodeScanner::counts();
        const auto reader = pid_t(before.pid);
        ASSERT_GT(reader, 0);
        if (c.stopped) {
            ASSERT_EQ(::kill(reader, SIGSTOP), 0);
        }
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(RootViewController::readCodes(c.picture), QStringList());
        std::printf("the reader that %s was given up after %lld ms (limits: %d s of processor time, %d ms "
                    "without any)\n",
                    c.name, static_cast<long long>(clock.elapsed()), tide::CodeScanner::kMaxReadSeconds,
                    tide::CodeScanner::kStalledMs);
        const tide::CodeScanner::Counts after = tide::CodeScanner::counts();
        const qint64 overran = after.overran - before.overran, replaced = after.replaced - before.replaced;
        EXPECT_EQ(overran + replaced, 1);
        if (c.stopped) {
            // No processor time at all: the program ends it.
            EXPECT_EQ(replaced, 1);
        } else if (clock.elapsed() < tide::CodeScanner::kMaxReadWaitMs) {
            // It ends itself at its processor time, unless a busy machine
            // gave it less than that within the reading's bound in all.
            EXPECT_EQ(overran, 1);
        }
        EXPECT_TRUE(ended(reader));
        EXPECT_EQ(RootViewController::readCodes(cardCode()), QStringList({kCardText}));
        EXPECT_EQ(tide::CodeScanner::counts().started, before.started + 1);
        EXPECT_NE(tide::CodeScanner::counts().pid, before.pid);
    }
}

// Five hundred readings beside a thread that loads and unloads libraries all
// the while (the loader's lock, and the lock of the functions run at the
// end, which their static objects take): every reading finds its code, no
// reader is ended or replaced. The reader is a program started by exec,
// which holds none of the locks of the threads it does not have.
TEST(ScannerCodes, FiveHundredReadingsBesideAThreadLoadingLibrariesAreAllRead)
{
    const char *libraries[] = {"libxml2.so.2", "libQt6Xml.so.6", "libQt6Concurrent.so.6", "libssl.so.3"};
    std::atomic<bool> stop{false};
    std::atomic<int> loads{0};
    std::thread loader([&] {
        for (size_t i = 0; !stop.load(); ++i) {
            if (void *library = ::dlopen(libraries[i % std::size(libraries)], RTLD_NOW | RTLD_LOCAL)) {
                ++loads;
                ::dlclose(library);
            }
        }
    });
    const QImage code = cardCode();
    ASSERT_EQ(RootViewController::readCodes(code), QStringList({kCardText}));
    const tide::CodeScanner::Counts before = tide::CodeScanner::counts();
    std::vector<double> ms;
    int read = 0;
    QElapsedTimer all;
    all.start();
    for (int i = 0; i < 500; ++i) {
        QElapsedTimer one;
        one.start();
        read += RootViewController::readCodes(code) == QStringList({kCardText});
        ms.push_back(double(one.nsecsElapsed()) / 1e6);
    }
    const qint64 allMs = all.elapsed();
    stop = true;
    loader.join();
    const tide::CodeScanner::Counts after = tide::CodeScanner::counts();
    std::sort(ms.begin(), ms.end());
    std::printf("500 readings beside %d loads of libraries: %d read, in %lld ms (median %.1f ms, slowest %.1f ms); "
                "readers started %d, ended %d\n",
                loads.load(), read, static_cast<long long>(allMs), ms[ms.size() / 2], ms.back(),
                after.started - before.started, after.replaced + after.overran - before.replaced - before.overran);
    EXPECT_EQ(read, 500);
    EXPECT_GT(loads.load(), 0);
    EXPECT_EQ(after.started, before.started);
    EXPECT_EQ(after.replaced, before.replaced);
    EXPECT_EQ(after.overran, before.overran);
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

// A picture file holding a QR code, as a PNG, a JPEG or a GIF, is read
// and its code goes to the delegate. A file the scanner does not read (none
// there, no picture, more bytes than it reads, more pixels than it decodes)
// gives the hint below the frame, and the page goes on: the next file is
// read.
TEST_F(ScannerTest, APictureFileOfEachKindIsReadAndOneItDoesNotReadGivesTheHint)
{
    const QString text = QStringLiteral("会员卡 8848");
    const QImage qr = scene(UIImageAddtion::qrImageWithString(text, 240));
    const QString folder = sandbox.root() + "/";
    const auto write = [](const QString &file, const QByteArray &bytes) {
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };
    const struct
    {
        const char *name;
        QByteArray bytes;
    } pictures[] = {
        {"code.png", tide::test::encodedAs(qr, "PNG")},
        {"code.jpg", tide::test::encodedAs(qr, "JPEG")},
        {"code.gif", tide::test::twoColourGif(qr)},
    };
    for (const auto &picture : pictures) {
        SCOPED_TRACE(picture.name);
        ASSERT_TRUE(write(folder + picture.name, picture.bytes));
        Results results;
        openScanner(results)->decodeImageFile(folder + picture.name);
        EXPECT_TRUE(tide::test::waitFor([&] { return !results.texts.isEmpty(); }));
        EXPECT_EQ(results.texts, QList<tide::Text>({text}));
    }

    // A PNG of 30,000 x 30,000 pixels: its header and a row.
    using tide::test::pngChunk;
    const QByteArray header =
        tide::test::bigEndian32(30000) + tide::test::bigEndian32(30000) + QByteArray::fromHex("0800000000");
    const QByteArray huge = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
        + pngChunk("IDAT", qCompress(QByteArray(30001, '\0'), 9).mid(4)) + pngChunk("IEND", {});
    ASSERT_TRUE(write(folder + "huge.png", huge));
    ASSERT_TRUE(write(folder + "notes.png", QStringLiteral("这不是图片").toUtf8()));
    ASSERT_TRUE(write(folder + "empty.png", {}));
    // A PNG with its code, made longer than 96 MiB (with nothing).
    ASSERT_TRUE(write(folder + "long.png", pictures[0].bytes));
    ASSERT_TRUE(QFile::resize(folder + "long.png", (96 << 20) + 1));
    for (const char *name : {"missing.png", "notes.png", "empty.png", "long.png", "huge.png"}) {
        SCOPED_TRACE(name);
        Results results;
        RootViewController *scanner = openScanner(results);
        scanner->decodeImageFile(folder + name);
        EXPECT_TRUE(tide::test::waitFor([&] { return hintText(scanner) == kNoCode; }))
            << hintText(scanner).toStdString();
        EXPECT_TRUE(results.texts.isEmpty());
        EXPECT_EQ(nav()->topViewController(), scanner);
        scanner->decodeImageFile(folder + "code.png");
        EXPECT_TRUE(tide::test::waitFor([&] { return !results.texts.isEmpty(); }));
        EXPECT_EQ(results.texts, QList<tide::Text>({text}));
    }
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
    ASSERT_TRUE(tide::test::waitFor([&] { return !results.texts.isEmpty(); }, tide::test::scaledMs(120000)));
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
    EXPECT_EQ(tide::frame(scanner->hintLabel()), QRectF(10, f.bottom(), 300, 50));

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

// The page's labels show their whole texts on both screens, the hint of a
// picture without a code (16 characters, 240 points) included.
TEST_F(ScannerTest, ThePageShowsItsLabelsWholeOnBothScreens)
{
    const bool smallBefore = tide::DeviceInfo::screenSize().height() < 568;
    const auto restore = qScopeGuard([&] { tide::DeviceInfo::setScreenInches(smallBefore ? 3.5 : 4.0); });
    const QString blank = sandbox.root() + "/blank.png";
    ASSERT_TRUE(scene(QImage(200, 200, QImage::Format_RGB32)).save(blank));
    const auto cutTexts = [&] {
        QStringList texts;
        for (const tide::CutLabel &label : tide::cutLabels(window()))
            texts << tide::describe(label);
        return texts.join("; ").toStdString();
    };
    for (const double inches : {4.0, 3.5}) {
        SCOPED_TRACE(inches);
        tide::DeviceInfo::setScreenInches(inches);
        window()->setFixedSize(tide::DeviceInfo::screenSize());
        Results results;
        RootViewController *scanner = openScanner(results);
        EXPECT_EQ(cutTexts(), "");
        scanner->decodeImageFile(blank);
        ASSERT_TRUE(waitFor([&] { return hintText(scanner) == kNoCode; })) << hintText(scanner).toStdString();
        EXPECT_EQ(cutTexts(), "");
        EXPECT_TRUE(results.texts.isEmpty());
        nav()->popViewController(false);
        settle();
    }
}

// The scanner and its picture dialog write nothing: what the dialog would
// remember and the camera framework's registry are not kept (they would be
// written on the main thread, waiting for the disk), neither in the user's
// home (here a temporary one) nor in the app's folders.
TEST_F(ScannerTest, TheScannerAndItsPictureDialogKeepNothingOfTheirOwn)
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
    EXPECT_TRUE(tide::test::waitFor([&] { return !results.texts.isEmpty(); })) << hintText(scanner).toStdString();
    settle();
    EXPECT_EQ(results.texts, QList<tide::Text>({QStringLiteral("6901234567892")}));

    QStringList written;
    QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        written << it.next();
    EXPECT_EQ(written, QStringList());
    EXPECT_FALSE(QFileInfo::exists(sandbox.dataDir() + "/Library/Preferences/QtProject.conf"));
    EXPECT_TRUE(QSettings(QSettings::UserScope, "QtProject").fileName().startsWith(tide::Sandbox::notKept() + "/"));
    EXPECT_TRUE(qgetenv("GST_REGISTRY").startsWith(QFile::encodeName(tide::Sandbox::notKept() + "/")));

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

namespace {

// Whether the page is gone: a popped page is deleted later, from the loop.
bool gone(const QPointer<RootViewController> &page)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !page;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

// The scanner with the tests' scanner plugin, whose camera gives 1280 x 720
// frames thirty times a second (tests/simulated-camera); the code reader is
// the build's own.
class ScannerCameraTest : public ScannerTest
{
protected:
    void SetUp() override
    {
        ScannerTest::SetUp();
        tide::Plugins::setSearchPaths(
            {tide::test::binaryDir() + "/simulated-camera", tide::test::binaryDir() + "/plugins"});
        m_camera = tide::Plugins::load(QString::fromLatin1(tide::Plugins::scanner));
        ASSERT_TRUE(m_camera);
        m_camera->setProperty("deliver", true);
        m_camera->setProperty("picture", QImage());
    }
    void TearDown() override
    {
        ScannerTest::TearDown();
        tide::Plugins::setSearchPaths({});
    }
    qint64 counted(const char *name) const { return m_camera->property(name).toLongLong(); }
    static qint64 readings() { return tide::CodeScanner::counts().readings; }

    QObject *m_camera = nullptr;
};

// The camera's frames are read, and nothing is reported until one shows a
// code: its text goes to the delegate, once, and the page closes, its camera
// view with it.
TEST_F(ScannerCameraTest, TheFirstCodeTheCameraShowsGoesToTheDelegateAndThePageCloses)
{
    Results results;
    QPointer<RootViewController> scanner = openScanner(results);
    ASSERT_TRUE(scanner->hasCamera());
    QPointer<QWidget> view = scanner->cameraView();
    ASSERT_TRUE(view);
    const qint64 before = readings();
    ASSERT_TRUE(waitFor([&] { return readings() >= before + 5; }));
    EXPECT_TRUE(results.texts.isEmpty());
    EXPECT_EQ(nav()->topViewController(), scanner);

    m_camera->setProperty("picture",
                          scene(UIImageAddtion::qrImageWithString(QStringLiteral("http://m.example.com/"), 240)));
    ASSERT_TRUE(waitFor([&] { return !results.texts.isEmpty(); }));
    EXPECT_TRUE(waitFor([&] { return gone(scanner) && !view; }));
    EXPECT_EQ(m_camera->property("views").toInt(), 0);
    EXPECT_EQ(results.texts, QList<tide::Text>({QStringLiteral("http://m.example.com/")}));
}

// The camera's frames go to the reader's process while the window's event
// loop turns as it does with the camera running and nothing read. In turns
// of 24 frames, one with readings after one without, the longest stretch
// the main thread was kept from its loop (MainThreadProbe) is measured: over
// the turns, the median of the longest stretches with readings is at most
// 5 ms over that without (the median, so that a moment in which the host
// took the processor away, which no measure from inside tells from work,
// does not count; a stretch that readings cause comes with every few of them
// and would show in every turn). Every frame is read or skipped at once: a
// frame that comes while one is read is skipped, none waits.
TEST_F(ScannerCameraTest, FramesAreReadAsTheyComeWithoutHoldingTheWindow)
{
    Results results;
    RootViewController *scanner = openScanner(results);
    ASSERT_TRUE(scanner->hasCamera());
    const qint64 first = readings();
    ASSERT_TRUE(waitFor([&] { return readings() >= first + 5; }));

    // The probe's own timer wakes the loop every 5 ms, so that a quiet loop
    // shows stretches of 5 ms; this one wakes it every millisecond, so that
    // what the stretches show is the main thread's work.
    QTimer often;
    often.setTimerType(Qt::PreciseTimer);
    often.start(1);
    constexpr int kTurns = 6, kFramesPerTurn = 24;
    std::vector<double> without, with;
    qint64 cameraFrames = 0, offeredInTurns = 0, turnsMs = 0;
    ASSERT_TRUE(waitFor([] { return !tide::CodeScanner::isReading(); }));
    const qint64 offeredAtStart = counted("offered"), readAtStart = readings();
    for (int turn = 0; turn < 2 * kTurns; ++turn) {
        const bool reading = turn % 2 == 1;
        m_camera->setProperty("deliver", reading);
        if (!reading) {
            ASSERT_TRUE(waitFor([] { return !tide::CodeScanner::isReading(); }));
        }
        const qint64 ticks = counted("ticks"), offered = counted("offered");
        QElapsedTimer clock;
        clock.start();
        tide::test::MainThreadProbe probe;
        ASSERT_TRUE(waitFor([&] { return counted("ticks") >= ticks + kFramesPerTurn; }));
        probe.stop();
        (reading ? with : without).push_back(probe.longestBusyMs());
        if (reading) {
            turnsMs += clock.elapsed();
            cameraFrames += counted("ticks") - ticks;
            offeredInTurns += counted("offered") - offered;
        }
    }
    ASSERT_TRUE(waitFor([] { return !tide::CodeScanner::isReading(); }));
    const auto list = [](const std::vector<double> &values) {
        QStringList texts;
        for (const double v : values)
            texts << QString::number(v, 'f', 1);
        return texts.join(' ').toStdString();
    };
    std::printf("longest stretches, camera without readings: %s ms (median %.1f); with readings: %s ms "
                "(median %.1f)\n",
                list(without).c_str(), median(without), list(with).c_str(), median(with));
    std::printf("frames read: %lld of %lld in %lld ms: %.1f a second, of %.1f the camera gave\n",
                static_cast<long long>(offeredInTurns), static_cast<long long>(cameraFrames),
                static_cast<long long>(turnsMs), offeredInTurns * 1000.0 / double(turnsMs),
                cameraFrames * 1000.0 / double(turnsMs));
    EXPECT_LE(median(with), median(without) + 5.0);
    // Every frame given to the page was read (none queued, none refused):
    // the page wants a frame only when the reader is free.
    EXPECT_EQ(readings() - readAtStart, counted("offered") - offeredAtStart);
    EXPECT_GT(offeredInTurns, 0);
    EXPECT_TRUE(results.texts.isEmpty());
}

// While the reader hangs (here stopped), the camera's frames are skipped at
// once, none queued; once the reader is ended and replaced, its frames are
// read again, and a code is found.
TEST_F(ScannerCameraTest, FramesAreSkippedWhileTheReaderHangsAndReadOnceItIsReplaced)
{
    Results results;
    RootViewController *scanner = openScanner(results);
    ASSERT_TRUE(scanner->hasCamera());
    const qint64 first = readings();
    ASSERT_TRUE(waitFor([&] { return readings() >= first + 3; }));
    const tide::CodeScanner::Counts before = tide::CodeScanner::counts();
    ASSERT_GT(before.pid, 0);
    ASSERT_EQ(::kill(pid_t(before.pid), SIGSTOP), 0);

    const qint64 skipped = counted("skipped");
    ASSERT_TRUE(waitFor([&] { return counted("skipped") >= skipped + 10; }));
    EXPECT_FALSE(tide::CodeScanner::offerFrame(cardCode(), tide::CodeScanner::QRCode, [](const QStringList &) {}));

    m_camera->setProperty("picture", cardCode());
    ASSERT_TRUE(waitFor([&] { return !results.texts.isEmpty(); }));
    EXPECT_EQ(results.texts, QList<tide::Text>({kCardText}));
    const tide::CodeScanner::Counts after = tide::CodeScanner::counts();
    EXPECT_EQ(after.replaced, before.replaced + 1);
    EXPECT_EQ(after.started, before.started + 1);
    EXPECT_TRUE(ended(pid_t(before.pid)));
}

// Twelve visits of the scanner page grow the peak memory by at most 10 MB,
// with the build's scanner plugin (no camera here: no camera view is made;
// a video view made per visit would keep about 2.5 MB each) and with the
// simulated camera (a view each visit, gone with the page).
TEST_F(ScannerTest, TwelveVisitsOfThePageGiveBackWhatTheyTake)
{
    const QString simulated = tide::test::binaryDir() + "/simulated-camera";
    const QString plugins = tide::test::binaryDir() + "/plugins";
    const struct
    {
        const char *name;
        QStringList paths;
    } setups[] = {{"the build's plugin", {plugins}}, {"the simulated camera", {simulated, plugins}}};
    for (const auto &setup : setups) {
        SCOPED_TRACE(setup.name);
        tide::Plugins::setSearchPaths(setup.paths);
        const auto restore = qScopeGuard([] { tide::Plugins::setSearchPaths({}); });
        const auto visit = [&] {
            Results results;
            QPointer<RootViewController> scanner = openScanner(results);
            QPointer<QWidget> view = scanner->cameraView();
            EXPECT_EQ(bool(view), scanner->hasCamera());
            // The page stays while its scan line runs a third of its way,
            // painted frame after frame.
            const qreal third = tide::frame(scanner->logoImageView()).height() / 3;
            EXPECT_TRUE(waitFor([&] { return scanner->lineTranslation() > third; }));
            nav()->popViewController(false);
            settle();
            EXPECT_TRUE(waitFor([&] { return gone(scanner) && !view; }));
        };
        visit(); // the plugin loaded, the pictures decoded
        tide::test::MainThreadProbe probe;
        for (int i = 0; i < 12; ++i)
            visit();
        probe.stop();
        probe.print(qPrintable(QStringLiteral("twelve visits of the scanner page, %1").arg(setup.name)));
        if (tide::test::MainThreadProbe::measuresMemory()) {
            EXPECT_LE(probe.peakGrowthBytes(), 10 << 20);
        }
    }
}

namespace {

// Where the quit test's two processes meet: the data folder, the time the
// quit began, the code reader under way then and what the program's end
// found, named after the test's own process.
QString quitPlace(qint64 testProcess)
{
    return QDir::temp().filePath(QStringLiteral("tide-scanner-quit-%1").arg(testProcess));
}

qint64 clockNs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The processes whose parent is that one.
QList<qint64> childrenOf(qint64 parent)
{
    QList<qint64> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == parent)
            children.append(pid);
    }
    return children;
}

// Those of them that run the code reader's program. A child just started
// runs the program's own code until its exec, and holds the program's files
// (the data folder's lock among them) until then: it is not the code reader
// yet.
QList<qint64> codeReadersOf(qint64 parent)
{
    QList<qint64> readers;
    for (const qint64 child : childrenOf(parent)) {
        const QString program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(child)).symLinkTarget();
        if (QFileInfo(program).fileName() == QLatin1String(tide::Plugins::codeReader))
            readers.append(child);
    }
    return readers;
}

enum class Bomb { LargePicture, QrCorners };

// What the quitting program looks at once more at its very end, after its
// static objects went (plain values: nothing of theirs is destroyed).
struct TheEnd
{
    bool armed = false;
    Bomb bomb = Bomb::LargePicture;
    pid_t reader = 0;              // the code reader under way as the quit began
    qint64 processorNsAtStart = 0; // the program's processor time as the file was given
    char note[512] = {};           // where the end writes what it found
};
TheEnd g_theEnd;

// Run by the system as the process ends, after the destructors of the
// program's static objects: writes "under way" when the reading the quit
// began with still went on, so that the quit waited for it nowhere. For
// the code reader, its process still runs; for the decoders, the program
// has not yet spent the processor time a decode takes before it is given
// up (the program spends next to nothing but the decode of the large
// picture, which would go on to its end).
__attribute__((destructor)) void noteWhatTheEndFound()
{
    if (!g_theEnd.armed)
        return;
    const bool underWay = g_theEnd.bomb == Bomb::QrCorners
        ? !ended(g_theEnd.reader)
        : clockNs(CLOCK_PROCESS_CPUTIME_ID) - g_theEnd.processorNsAtStart
            < tide::PictureJobs::kDecodeProcessorMs * 1000000;
    const int fd = ::open(g_theEnd.note, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const char *text = underWay ? "under way" : "over";
    [[maybe_unused]] const ssize_t n = ::write(fd, text, std::strlen(text));
    ::close(fd);
}

// Opens the scanner on the data folder of the test, locked as the program
// locks it, and has it read a picture file that holds its decoders for
// seconds (a PNG of 11,000 x 11,000) or its code reader (QR corners) for
// minutes. Once the decoders have been at it for a
// while or the code reader's process runs, ends as the program does once
// its loop is over with a plugin loaded: the lock goes, then the
// application object, then the process, its static objects destroyed.
// Status 0 when that ends.
[[noreturn]] void quitWhileTheScannerReads(Bomb bomb)
{
    tide::test::endProcessAfter(120, "the quit to end"); // a quit that waits would take seconds to minutes
    const QString place = quitPlace(::getppid());
    QString why;
    if (!tide::Sandbox::setUp(place + "/data", place + "/keychain", &why)
        || tide::DataFolderLock::acquire(&why) != tide::DataFolderLock::Result::Held)
        std::_Exit(3);
    const QString file = place + (bomb == Bomb::LargePicture ? "/large.png" : "/corners.png");
    QFile picture(file);
    // A picture of 11,000 x 11,000 grey pixels: taken (the scanner's limit
    // is 128 million), and some seconds of decoding.
    const QByteArray bytes = bomb == Bomb::LargePicture ? tide::test::greyPngOf(QSize(11000, 11000), 0x90)
                                                        : tide::test::encodedAs(qrCorners(), "PNG");
    if (!picture.open(QIODevice::WriteOnly) || picture.write(bytes) != bytes.size())
        std::_Exit(4);
    picture.close();
    auto *scanner = new RootViewController; // left for the end of the process
    scanner->view();
    const qint64 processorNs = clockNs(CLOCK_PROCESS_CPUTIME_ID);
    scanner->decodeImageFile(file);
    QList<qint64> readers;
    const bool underWay = tide::test::waitFor(
        [&] {
            if (hintText(scanner) == kNoCode)
                return true; // over before the quit: a fault
            if (bomb == Bomb::LargePicture)
                return clockNs(CLOCK_PROCESS_CPUTIME_ID) - processorNs > 300 * 1000000;
            readers = codeReadersOf(::getpid());
            return !readers.isEmpty();
        },
        tide::test::scaledMs(60000));
    if (!underWay || hintText(scanner) == kNoCode || (bomb == Bomb::QrCorners && readers.size() != 1))
        std::_Exit(5);
    g_theEnd.bomb = bomb;
    g_theEnd.reader = pid_t(readers.value(0));
    g_theEnd.processorNsAtStart = processorNs;
    std::snprintf(g_theEnd.note, sizeof g_theEnd.note, "%s", QFile::encodeName(place + "/end").constData());
    g_theEnd.armed = true;
    QByteArray note = QByteArray::number(clockNs(CLOCK_MONOTONIC));
    for (const qint64 reader : std::as_const(readers))
        note += ' ' + QByteArray::number(reader);
    QFile stamp(place + "/quit");
    if (!stamp.open(QIODevice::WriteOnly) || stamp.write(note) != note.size())
        std::_Exit(6);
    stamp.close();
    tide::DataFolderLock::release();
    // The lock went with the release: a code reader under way holds none of
    // the program's files.
    if (tide::DataFolderLock::acquire(&why) != tide::DataFolderLock::Result::Held)
        std::_Exit(7);
    tide::DataFolderLock::release();
    qApp->~QApplication();
    std::exit(0);
}

// The quit of quitWhileTheScannerReads(bomb), in a process of its own: it
// ends with the reading still under way, at once, its code reader's
// process ends with it, and a second start on the same data folder finds
// the folder free.
void quitEndsAtOnceAndASecondStartTakesTheFolder(Bomb bomb, const char *name)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString place = quitPlace(::getpid());
    const auto tidy = qScopeGuard([&] { QDir(place).removeRecursively(); });
    EXPECT_EXIT(quitWhileTheScannerReads(bomb), ::testing::ExitedWithCode(0), "");
    QFile stamp(place + "/quit");
    ASSERT_TRUE(stamp.open(QIODevice::ReadOnly));
    const QList<QByteArray> note = stamp.readAll().split(' ');
    const double quitMs = double(clockNs(CLOCK_MONOTONIC) - note.value(0).toLongLong()) / 1e6;
    QFile end(place + "/end");
    ASSERT_TRUE(end.open(QIODevice::ReadOnly));
    const QByteArray found = end.readAll();
    std::printf("the quit with the scanner reading %s ended within %.0f ms, the reading %s at its end\n", name, quitMs,
                found.constData());
    EXPECT_EQ(found.toStdString(), "under way") << "the quit waited for the reading";
    for (qsizetype i = 1; i < note.size(); ++i) {
        const auto reader = pid_t(note[i].toLongLong());
        EXPECT_TRUE(tide::test::waitFor([&] { return ended(reader); }))
            << "the code reader " << reader << " outlived the program";
    }

    // The second start: its own sandbox there, and the lock.
    const tide::test::TempSandbox restore;
    QString why;
    ASSERT_TRUE(tide::Sandbox::setUp(place + "/data", place + "/keychain", &why)) << why.toStdString();
    EXPECT_EQ(tide::DataFolderLock::acquire(&why), tide::DataFolderLock::Result::Held) << why.toStdString();
    tide::DataFolderLock::release();
}

} // namespace

// With the scanner reading a picture file that takes seconds to decode or
// minutes to read codes from, a quit ends at once, the reading left.
TEST(ScannerDeathTest, AQuitWhileALargePictureIsDecodedEndsAtOnce)
{
    quitEndsAtOnceAndASecondStartTakesTheFolder(Bomb::LargePicture, "the large picture");
}

TEST(ScannerDeathTest, AQuitWhileCodesAreReadFromQrCornersEndsAtOnce)
{
    quitEndsAtOnceAndASecondStartTakesTheFolder(Bomb::QrCorners, "the QR corners");
}
