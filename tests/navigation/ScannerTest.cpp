// The code scanner: the codes its reader's process reads from pictures and
// from the frames of a simulated camera (a scanner plugin of the tests'), the
// first one handed to its delegate and the page closing; the window's event
// loop while the camera's frames are read; its frame, dimming, hint and scan
// line; the memory its visits keep; pictures that would hold its decoders or
// its code reader for minutes, a reader that hangs, ends, is stopped,
// cannot start or answers twice, one mended while the program runs, one
// missing as the page opens and given back while it shows, and a start
// under way as the page closes, the reader's own checks, and a quit while it
// reads.
#include "MainThreadProbe.h"
#include "PictureFaults.h"
#include "PngChunks.h"
#include "SearchTestSupport.h"
#include "engines/RefusedRequestHeaders.h"

#include "common/UIImageAddtion.h"
#include "navigation/RootViewController.h"
#include "platform/disk/DataFolderLock.h"
#include "platform/disk/Sandbox.h"
#include "platform/engines/CodePictureFile.h"
#include "platform/engines/CodeReaderProcess.h"
#include "platform/engines/CodeScanner.h"
#include "platform/engines/CodeScannerAlerts.h"
#include "platform/engines/Plugins.h"
#include "platform/pictures/PictureJobs.h"
#include "platform/scenario/CutLabels.h"
#include "platform/services/DeviceInfo.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/FileChooser.h"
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
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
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
#include <optional>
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

const QString kResting = QStringLiteral("将二维码放入框内，即可自动扫描");
const QString kNoCode = QStringLiteral("图片中没有可识别的二维码或条形码");
const QString kCannotRead = QStringLiteral("这张图片无法识别，请换一张再试");
const QString kCannotStart = QStringLiteral("扫码组件暂时无法使用，请稍后再试");
const QString kMissing = QStringLiteral("未安装扫码组件，无法识别");

// The kinds of code the page reads.
constexpr int kFormats =
    tide::CodeScanner::EAN13 | tide::CodeScanner::EAN8 | tide::CodeScanner::Code128 | tide::CodeScanner::QRCode;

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

// Whether the process has been reaped (no zombie of it is left).
bool reaped(pid_t pid)
{
    return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

const QString kCardText = QStringLiteral("会员卡 8848");

QImage cardCode()
{
    return scene(UIImageAddtion::qrImageWithString(kCardText, 200));
}

// The codes the reader finds in the picture, of the kinds the page reads; a
// reading that does not end as read fails the test.
QStringList codesIn(const QImage &image)
{
    const tide::CodesRead reading = tide::CodeScanner::readCodes(image, kFormats, tide::CodeScanner::findReader());
    EXPECT_EQ(reading.outcome, tide::ReadingOutcome::Read);
    return reading.texts;
}

// The build's code reader.
QString buildReader()
{
    return tide::test::binaryDir() + "/plugins/" + tide::Plugins::codeReader;
}

// A stand-in for the code reader: a program under the reader's name in a
// folder of its own, which a test puts first in the plugins' search.
class StandInReader
{
public:
    // A shell script. In its body, REAL stands for the build's reader, and
    // ONCE for a file of the folder that the body makes on its first run:
    // `once` runs the body's first lines on the first run only, and the
    // build's reader from then on. The first run writes its process id into
    // ONCE.
    static QByteArray once(const QByteArray &firstRun)
    {
        return "[ -e ONCE ] && exec REAL \"$@\"\necho $$ > ONCE\n" + firstRun;
    }
    // The reader says that it runs, takes its request's header, notes that
    // it holds a reading (holdsAReading) and waits: stuck, with no
    // processor time.
    static QByteArray hangsInItsFirstReading()
    {
        return once("printf TCRr\nhead -c 20 > /dev/null\n: > ONCE.held\nexec sleep 1000\n");
    }
    // The reader says that it runs, takes its request's header and ends by
    // a signal (or is stopped by it).
    static QByteArray getsInItsFirstReading(const char *signal)
    {
        return once(QByteArray("printf TCRr\nhead -c 20 > /dev/null\nkill -") + signal + " $$\n");
    }

    // The reader says that it runs, takes its request's header and ends by
    // SIGKILL, in every reading.
    static QByteArray endsInEveryReading() { return "printf TCRr\nhead -c 20 > /dev/null\nkill -KILL $$\n"; }

    // The reader answers its first request with the text "first"; once the
    // second request has come, it answers the first again ("stray"), late,
    // then the second ("again"); then it waits for the end of its input.
    static QByteArray answersItsFirstRequestTwice()
    {
        return "printf TCRr\n"
               // A request: its header into the file named, its pixels read.
               "take() { head -c 20 > \"$1\"; set -- $(od -An -tu4 -j12 -N8 \"$1\"); "
               "head -c $(($1 * $2)) > /dev/null; }\n"
               // An answer of one text of five bytes to the request whose
               // header is in the file named.
               "answer() { printf TCRa; tail -c +5 \"$1\" | head -c 4; "
               "printf '\\001\\000\\000\\000\\005\\000\\000\\000%s' \"$2\"; }\n"
               "take ONCE.1\nanswer ONCE.1 first\n"
               "take ONCE.2\nanswer ONCE.1 stray\nanswer ONCE.2 again\n"
               "exec cat > /dev/null\n";
    }

    explicit StandInReader(const QByteArray &script)
    {
        QByteArray body = script;
        body.replace("REAL", "'" + QFile::encodeName(buildReader()) + "'");
        body.replace("ONCE", "'" + QFile::encodeName(m_folder.filePath("once")) + "'");
        m_made = put("#!/bin/sh\n" + body);
    }
    // The build's reader, the name of its code library changed in it: the
    // system's loader ends it before it runs, for that library is missing.
    static StandInReader missingLibrary()
    {
        QByteArray program = readerBytes();
        const qsizetype at = program.indexOf("libZXing.so.");
        if (at >= 0)
            program[at + 3] = 'Y'; // "libYXing.so.N"
        return StandInReader(program, at >= 0);
    }
    // No reader: its folder holds none (until makeGood()).
    static StandInReader absent() { return StandInReader(Absent{}); }
    // Bytes that are no program, marked as one.
    static StandInReader notAProgram() { return StandInReader(QByteArray("这不是程序\n").repeated(40), true); }

    // The build's reader, its execution not allowed.
    static StandInReader notExecutable() { return StandInReader(readerBytes(), true, false); }

    // Puts the build's reader in the stand-in's place, as one who mends the
    // installation does: a file written beside it and renamed over it (the
    // stand-in may be starting at that moment), one the system runs.
    bool makeGood()
    {
        const QString temporary = m_folder.filePath("mended");
        QFile::remove(temporary);
        return put(readerBytes(), temporary)
            && ::rename(QFile::encodeName(temporary).constData(),
                        QFile::encodeName(m_folder.filePath(tide::Plugins::codeReader)).constData())
            == 0;
    }

    bool made() const { return m_made; }
    QString folder() const { return m_folder.path(); }
    // Whether the first run of hangsInItsFirstReading holds its reading.
    bool holdsAReading() const { return QFileInfo::exists(m_folder.filePath("once.held")); }
    // The process id the first run wrote down; 0 before it did.
    pid_t firstRun() const
    {
        QFile file(m_folder.filePath("once"));
        return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toLongLong()) : 0;
    }

private:
    StandInReader(const QByteArray &program, bool ok, bool executable = true)
    {
        m_made = ok && put(program, {}, executable);
    }
    struct Absent
    {
    };
    explicit StandInReader(Absent) { m_made = m_folder.isValid(); }
    static QByteArray readerBytes()
    {
        QFile real(buildReader());
        return real.open(QIODevice::ReadOnly) ? real.readAll() : QByteArray();
    }
    bool put(const QByteArray &program, const QString &path = {}, bool executable = true)
    {
        QFile file(path.isEmpty() ? m_folder.filePath(tide::Plugins::codeReader) : path);
        const QFileDevice::Permissions allowed = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        return m_folder.isValid() && !program.isEmpty() && file.open(QIODevice::WriteOnly)
            && file.write(program) == program.size()
            && file.setPermissions(executable ? allowed | QFileDevice::ExeOwner : allowed);
    }

    QTemporaryDir m_folder;
    bool m_made = false;
};

// The process state letter of /proc/PID/stat ('T' stopped); 0 when gone.
char stateOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line[close + 2] : 0;
}

} // namespace

namespace tide {
void PrintTo(ReadingOutcome outcome, std::ostream *os)
{
    *os << "the picture " << describe(outcome);
}
} // namespace tide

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
        EXPECT_EQ(codesIn(c.image), c.expected);
}

// One reader's process reads one picture after another: it is started once.
TEST(ScannerCodes, OneReaderProcessReadsOnePictureAfterAnother)
{
    ASSERT_EQ(codesIn(cardCode()), QStringList({kCardText}));
    const tide::CodeReaderCounts before = tide::CodeScanner::counts();
    ASSERT_GT(before.pid, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(codesIn(cardCode()), QStringList({kCardText}));
    const tide::CodeReaderCounts after = tide::CodeScanner::counts();
    EXPECT_EQ(after.pid, before.pid);
    EXPECT_EQ(after.started, before.started);
    EXPECT_EQ(after.readings, before.readings + 5);
}

// A reader that ends or is stopped in the middle of a reading (here a
// stand-in that does so in its first one, then runs the build's reader) is
// reaped and replaced, and the reading is tried in the new one: its code is
// found.
TEST(ScannerCodes, AReaderThatEndsOrStopsInAReadingIsReplacedAndTheReadingTriedInTheNewOne)
{
    const auto restore = qScopeGuard([] { tide::Plugins::setSearchPaths({}); });
    for (const char *signal : {"KILL", "STOP"}) {
        SCOPED_TRACE(signal);
        const StandInReader standIn(StandInReader::getsInItsFirstReading(signal));
        ASSERT_TRUE(standIn.made());
        tide::Plugins::setSearchPaths({standIn.folder()});
        const tide::CodeReaderCounts before = tide::CodeScanner::counts();
        EXPECT_EQ(codesIn(cardCode()), QStringList({kCardText}));
        const tide::CodeReaderCounts after = tide::CodeScanner::counts();
        EXPECT_EQ(after.started, before.started + 2);
        EXPECT_EQ(after.gone, before.gone + 1);
        EXPECT_EQ(after.retried, before.retried + 1);
        EXPECT_EQ(after.replaced, before.replaced);
        const pid_t first = standIn.firstRun();
        ASSERT_GT(first, 0);
        EXPECT_TRUE(reaped(first));
        EXPECT_NE(after.pid, first);
    }
}

// A reader that answers a request twice, the second time late (after the
// next request has come, before that one's answer): the late answer is
// dropped, and each picture gets the answer to its own request.
TEST(ScannerCodes, AReadersLateSecondAnswerIsDroppedAndTheNextPictureGetsItsOwn)
{
    const auto restore = qScopeGuard([] { tide::Plugins::setSearchPaths({}); });
    const StandInReader twice(StandInReader::answersItsFirstRequestTwice());
    ASSERT_TRUE(twice.made());
    tide::Plugins::setSearchPaths({twice.folder()});
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const tide::CodeReaderCounts before = tide::CodeScanner::counts();
    EXPECT_EQ(codesIn(picture), QStringList({"first"}));
    EXPECT_EQ(codesIn(picture), QStringList({"again"}));
    const tide::CodeReaderCounts after = tide::CodeScanner::counts();
    EXPECT_EQ(after.dropped, before.dropped + 1);
    EXPECT_EQ(after.started, before.started + 1);
    EXPECT_EQ(after.replaced, before.replaced);
}

// The reader's program takes no request whose header it does not take,
// whatever its numbers: it ends with status 2 (never by a signal), having
// said only that it runs. Sides whose product overflows included.
TEST(ScannerCodes, TheReaderEndsWithStatusTwoAtAHeaderItDoesNotTake)
{
    using namespace tide::codereader;
    const auto header = [](uint32_t formats, uint32_t width, uint32_t height) {
        unsigned char bytes[kRequestHeaderBytes];
        putRequestHeader(bytes, {5, formats, width, height});
        return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes);
    };
    // How the reader fed the input ended ("status N"), and what it wrote.
    const auto run = [](const QByteArray &input, QByteArray *output) -> std::string {
        QProcess reader;
        reader.start(buildReader(), {});
        if (!reader.waitForStarted(tide::test::kWaitMs))
            return "did not start";
        reader.write(input);
        reader.closeWriteChannel();
        if (!reader.waitForFinished(tide::test::kWaitMs))
            return "did not end";
        *output = reader.readAllStandardOutput();
        return reader.exitStatus() == QProcess::NormalExit ? "status " + std::to_string(reader.exitCode())
                                                           : "ended by a signal";
    };
    unsigned char readyBytes[kReadyBytes];
    put32(readyBytes, kReadyMagic);
    const QByteArray ready(reinterpret_cast<const char *>(readyBytes), sizeof readyBytes);
    for (const tide::test::RefusedRequestHeader &refused : tide::test::kRefusedRequestHeaders) {
        SCOPED_TRACE(refused.name);
        unsigned char bytes[kRequestHeaderBytes];
        tide::test::putRefusedHeader(bytes, refused);
        QByteArray output;
        EXPECT_EQ(run(QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes), &output), "status 2");
        EXPECT_EQ(output.toHex().toStdString(), ready.toHex().toStdString());
    }
    // A header it takes: a blank picture of 8 x 8 is read, no code in it,
    // the answer carrying the request's number, and the reader ends with its
    // input.
    QByteArray output;
    EXPECT_EQ(run(header(QRCode, 8, 8) + QByteArray(64, char(0xff)), &output), "status 0");
    unsigned char none[kAnswerHeaderBytes];
    put32(none, kAnswerMagic);
    put32(none + 4, 5);
    put32(none + 8, 0);
    EXPECT_EQ(output.toHex().toStdString(),
              (ready + QByteArray(reinterpret_cast<const char *>(none), sizeof none)).toHex().toStdString());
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
    ASSERT_EQ(codesIn(code), QStringList({kCardText}));
    const QString reader = tide::CodeScanner::findReader();
    const tide::CodeReaderCounts before = tide::CodeScanner::counts();
    std::vector<double> ms;
    int read = 0;
    QElapsedTimer all;
    all.start();
    for (int i = 0; i < 500; ++i) {
        QElapsedTimer one;
        one.start();
        read += tide::CodeScanner::readCodes(code, kFormats, reader).texts == QStringList({kCardText});
        ms.push_back(double(one.nsecsElapsed()) / 1e6);
    }
    const qint64 allMs = all.elapsed();
    stop = true;
    loader.join();
    const tide::CodeReaderCounts after = tide::CodeScanner::counts();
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
    void TearDown() override
    {
        NavTest::TearDown();
        tide::Plugins::setSearchPaths({});
        tide::CodeScanner::setFirstRetryPauseForTests(0);
    }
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
    // A file of that name holding those bytes.
    QString fileOf(const QString &name, const QByteArray &bytes)
    {
        const QString file = sandbox.root() + "/" + name;
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        return file;
    }
    // The labels of the window whose texts are cut, described; "" when none.
    std::string cutTexts()
    {
        QStringList texts;
        for (const tide::CutLabel &label : tide::cutLabels(window()))
            texts << tide::describe(label);
        return texts.join("; ").toStdString();
    }
    // The page's hint once the picture file is read (the hint changes):
    // what it says then.
    QString hintAfterReading(RootViewController *scanner, const QString &file, int ms = tide::test::kWaitMs)
    {
        const QString before = hintText(scanner);
        scanner->decodeImageFile(file);
        EXPECT_TRUE(waitFor([&] { return hintText(scanner) != before; }, ms)) << "the hint stayed as it was";
        return hintText(scanner);
    }
};

// A picture file holding a QR code, as a PNG, a JPEG or a GIF, is read
// and its code goes to the delegate. A file the scanner does not read (none
// there, no picture, more bytes than it reads, more pixels than it decodes)
// says below the frame that the picture cannot be read, not that it holds
// no code, and the page goes on: the next file is read.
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
        EXPECT_TRUE(tide::test::waitFor([&] { return hintText(scanner) == kCannotRead; }))
            << hintText(scanner).toStdString();
        EXPECT_TRUE(results.texts.isEmpty());
        EXPECT_EQ(nav()->topViewController(), scanner);
        scanner->decodeImageFile(folder + "code.png");
        EXPECT_TRUE(tide::test::waitFor([&] { return !results.texts.isEmpty(); }));
        EXPECT_EQ(results.texts, QList<tide::Text>({text}));
    }
}

// A picture file is read by the code reader's program looked up as the
// file was asked for, on the main thread: the plugins' folders changed
// while the file is decoded (the reader no longer in them) change nothing,
// and its code is read.
TEST_F(ScannerTest, APictureFileIsReadByTheReaderLookedUpAsItWasAskedFor)
{
    QImage photo(2400, 2400, QImage::Format_RGB32);
    photo.fill(QColor("#8a8f96"));
    {
        QPainter p(&photo);
        p.drawImage(QPointF(800, 800), UIImageAddtion::qrImageWithString(kCardText, 600));
    }
    const QString file = fileOf("photo.png", tide::test::encodedAs(photo, "PNG"));
    const QTemporaryDir empty;
    std::optional<tide::CodesRead> found;
    tide::CodePictureFile::read(file, kFormats, std::make_shared<std::atomic<bool>>(false),
                                [&found](const tide::CodesRead &codes) { found = codes; });
    tide::Plugins::setSearchPaths({empty.path()});
    ASSERT_TRUE(waitFor([&] { return found.has_value(); }));
    EXPECT_EQ(found->outcome, tide::ReadingOutcome::Read) << tide::describe(found->outcome);
    EXPECT_EQ(found->texts, QStringList({kCardText}));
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

// The scanner makes its file chooser ahead while it is up, and the tap on
// "从图片识别" shows that dialog; as it closes, the next is made ahead. A tap
// before the dialog is made makes it there and then.
TEST_F(ScannerTest, ShowsTheFileChooserMadeAheadAndMakesTheNextAsItCloses)
{
    Results results;
    RootViewController *scanner = openScanner(results);
    tide::FileChooser *chooser = scanner->fileChooser();
    ASSERT_TRUE(waitFor([&] { return chooser->next() != nullptr; }));
    QPointer<QFileDialog> made = chooser->next();
    EXPECT_FALSE(made->isVisible());
    scanner->chooseImageFile();
    EXPECT_EQ(chooser->current(), made.data());
    EXPECT_TRUE(made->isVisible());
    EXPECT_EQ(chooser->next(), nullptr);

    made->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(made);
    EXPECT_EQ(chooser->current(), nullptr);
    ASSERT_TRUE(waitFor([&] { return chooser->next() != nullptr; }));
    QPointer<QFileDialog> again = chooser->next();
    EXPECT_FALSE(again->isVisible());
    nav()->popViewController(false);
    settle();

    // Nothing is made ahead while the scheduler stands still.
    tide::Scheduler::instance().setManual(true);
    const auto restore = qScopeGuard([] { tide::Scheduler::instance().setManual(false); });
    scanner = openScanner(results);
    EXPECT_EQ(scanner->fileChooser()->next(), nullptr);
    scanner->chooseImageFile();
    QPointer<QFileDialog> opened = scanner->fileChooser()->current();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->isVisible());
    opened->reject();
    nav()->popViewController(false);
    settle();
}

// Without the scanner plugin and the code reader the page still opens and
// closes, tells the user why no code can be read, and reads none: a picture
// file read then is said to be unreadable for that reason.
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
    EXPECT_TRUE(searchtest::shownAlertTexts().contains(message))
        << searchtest::shownAlertTexts().join(" | ").toStdString();
    EXPECT_FALSE(scanner->isRunning());
    EXPECT_EQ(hintText(scanner), kMissing);

    // A picture file is not said to hold no code: codes cannot be read (the
    // hint emptied first, so that what the reading says shows).
    const QString file = codeFile();
    qobject_cast<QLabel *>(scanner->hintLabel())->clear();
    EXPECT_EQ(hintAfterReading(scanner, file), kMissing);
    EXPECT_EQ(tide::CodeScanner::readCodes(QImage(file), kFormats, tide::CodeScanner::findReader()).outcome,
              tide::ReadingOutcome::NoReader);
    EXPECT_TRUE(results.texts.isEmpty());
    alert->pressButton(0);
    auto *back = qobject_cast<QAbstractButton *>(scanner->navigationItem()->leftItem());
    ASSERT_TRUE(back);
    back->click();
    settle();
    EXPECT_NE(nav()->topViewController(), scanner);
}

// The code reader killed, or stopped, while the page waits between
// readings: a killed reader is reaped at once (no zombie is left until the
// reader's idle end), and the next picture, which holds a code, is read by a
// new reader, the code going to the delegate; a stopped one is found so as
// the picture comes, and replaced.
TEST_F(ScannerTest, AReaderKilledOrStoppedWhileThePageWaitsIsReplacedAndTheNextPictureRead)
{
    const QString file = codeFile();
    for (const int signal : {SIGKILL, SIGSTOP}) {
        SCOPED_TRACE(signal == SIGKILL ? "killed" : "stopped");
        Results results;
        RootViewController *scanner = openScanner(results);
        ASSERT_EQ(codesIn(cardCode()), QStringList({kCardText}));
        const tide::CodeReaderCounts before = tide::CodeScanner::counts();
        const auto reader = pid_t(before.pid);
        ASSERT_GT(reader, 0);
        ASSERT_EQ(::kill(reader, signal), 0);
        if (signal == SIGKILL) {
            EXPECT_TRUE(waitFor([&] { return reaped(reader) && tide::CodeScanner::counts().pid == 0; }))
                << "the killed reader is left a zombie";
        } else {
            ASSERT_TRUE(waitFor([&] { return stateOf(reader) == 'T'; }));
        }
        scanner->decodeImageFile(file);
        ASSERT_TRUE(waitFor([&] { return !results.texts.isEmpty(); })) << hintText(scanner).toStdString();
        EXPECT_EQ(results.texts, QList<tide::Text>({QStringLiteral("6901234567892")}));
        const tide::CodeReaderCounts after = tide::CodeScanner::counts();
        EXPECT_EQ(after.gone, before.gone + 1);
        EXPECT_EQ(after.started, before.started + 1);
        EXPECT_TRUE(reaped(reader));
    }
}

// A picture whose reading passes the code reader's limits is said to be
// unreadable, not to hold no code: QR corners, which would hold the reader
// for minutes (it ends itself past its processor time), and a reader that
// hangs in its reading (a stand-in that waits for good in its first one,
// ended once it has had no processor time for a while). The reader is
// ended either way, and the next picture read by a new one.
TEST_F(ScannerTest, APicturePastTheReadersLimitsIsSaidToBeUnreadableAndTheNextIsRead)
{
    const QString corners = fileOf("corners.png", tide::test::encodedAs(qrCorners(), "PNG"));
    const QString code = codeFile();
    const struct
    {
        const char *name;
        QString picture;
        bool standIn; // read by a stand-in that hangs, else by the build's reader
    } cases[] = {{"QR corners", corners, false}, {"a reader that hangs", code, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const StandInReader hangs(StandInReader::hangsInItsFirstReading());
        ASSERT_TRUE(hangs.made());
        if (c.standIn)
            tide::Plugins::setSearchPaths({hangs.folder()});
        else
            ASSERT_EQ(codesIn(cardCode()), QStringList({kCardText}));
        const tide::CodeReaderCounts before = tide::CodeScanner::counts();
        Results results;
        RootViewController *scanner = openScanner(results);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(hintAfterReading(scanner, c.picture, 3 * tide::CodeReaderProcess::kMaxReadWaitMs), kCannotRead);
        std::printf("the reading of %s was given up after %lld ms (limits: %d s of processor time, %d ms without "
                    "any)\n",
                    c.name, static_cast<long long>(clock.elapsed()), tide::CodeScanner::kMaxReadSeconds,
                    tide::CodeReaderProcess::kStalledMs);
        EXPECT_EQ(cutTexts(), "");
        EXPECT_TRUE(results.texts.isEmpty());
        const tide::CodeReaderCounts after = tide::CodeScanner::counts();
        const pid_t reader = c.standIn ? hangs.firstRun() : pid_t(before.pid);
        ASSERT_GT(reader, 0);
        EXPECT_TRUE(reaped(reader));
        const int overran = after.overran - before.overran, replaced = after.replaced - before.replaced;
        EXPECT_EQ(overran + replaced, 1);
        if (c.standIn) {
            EXPECT_EQ(replaced, 1); // no processor time at all: the program ends it
        } else if (clock.elapsed() < tide::CodeReaderProcess::kMaxReadWaitMs) {
            // It ends itself at its processor time, unless a busy machine
            // gave it less than that within the reading's bound in all.
            EXPECT_EQ(overran, 1);
        }
        EXPECT_EQ(after.retried, before.retried);

        scanner->decodeImageFile(code);
        EXPECT_TRUE(waitFor([&] { return !results.texts.isEmpty(); })) << hintText(scanner).toStdString();
        EXPECT_EQ(results.texts, QList<tide::Text>({QStringLiteral("6901234567892")}));
        EXPECT_NE(tide::CodeScanner::counts().pid, reader);
        tide::Plugins::setSearchPaths({});
    }
}

// A code reader that cannot start (its library missing, no program, or one
// that ends at once): a picture file read then is said to be unreadable for
// now, not to hold no code, and an alert says why, once a visit, however
// many pictures follow. Once the reader starts again, the picture is read.
TEST_F(ScannerTest, APictureReadWhileTheReaderCannotStartSaysCodesCannotBeReadNow)
{
    const QString code = codeFile();
    const QString notes = fileOf("notes.png", QStringLiteral("这不是图片").toUtf8());
    const struct
    {
        const char *name;
        StandInReader reader;
    } cases[] = {
        {"its library missing", StandInReader::missingLibrary()},
        {"no program", StandInReader::notAProgram()},
        {"it ends at once", StandInReader("exit 0\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.reader.made());
        tide::Plugins::setSearchPaths({c.reader.folder()});
        const tide::CodeReaderCounts before = tide::CodeScanner::counts();
        Results results;
        RootViewController *scanner = openScanner(results);
        EXPECT_EQ(hintAfterReading(scanner, code), kCannotStart);
        EXPECT_EQ(cutTexts(), "");
        tide::AlertView *alert = tide::AlertView::current();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), tide::CodeScannerAlerts::cannotStartMessage());
        EXPECT_EQ(tide::CodeScanner::counts().failedStarts, before.failedStarts + 1);

        // Another picture, after one that is no picture: the hint says so
        // again, and no second alert follows the first.
        EXPECT_EQ(hintAfterReading(scanner, notes), kCannotRead);
        EXPECT_EQ(hintAfterReading(scanner, code), kCannotStart);
        EXPECT_EQ(tide::AlertView::current(), alert);
        EXPECT_EQ(tide::AlertView::queuedCount(), 0);
        const tide::CodeReaderCounts after = tide::CodeScanner::counts();
        EXPECT_EQ(after.failedStarts, before.failedStarts + 2);
        EXPECT_EQ(after.started, before.started);
        EXPECT_TRUE(results.texts.isEmpty());
        alert->pressButton(0);

        tide::Plugins::setSearchPaths({});
        scanner->decodeImageFile(code);
        EXPECT_TRUE(waitFor([&] { return !results.texts.isEmpty(); })) << hintText(scanner).toStdString();
        EXPECT_EQ(results.texts, QList<tide::Text>({QStringLiteral("6901234567892")}));
    }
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
        m_camera->setProperty("interval", 33);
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
// 5 ms over that without, times the tests' time scale on a slow machine
// (the median, so that a moment in which the host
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
    // No more frames, and the last one read: every frame the page was given
    // is counted, and so is its reading.
    m_camera->setProperty("deliver", false);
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
    EXPECT_LE(median(with), median(without) + 5.0 * tide::test::timeScale());
    // Every frame given to the page was read (none queued, none refused):
    // the page wants a frame only when the reader is free, and the reader
    // takes every frame offered while it is.
    EXPECT_EQ(readings() - readAtStart, counted("offered") - offeredAtStart);
    EXPECT_GT(offeredInTurns, 0);
    EXPECT_TRUE(results.texts.isEmpty());
}

// While the reader hangs in a reading (a stand-in that waits for good in its
// first one, then runs the build's reader), the camera's frames are skipped
// at once, none queued; once the reader is ended and replaced, its frames
// are read again, and a code is found.
TEST_F(ScannerCameraTest, FramesAreSkippedWhileTheReaderHangsAndReadOnceItIsReplaced)
{
    const StandInReader hangs(StandInReader::hangsInItsFirstReading());
    ASSERT_TRUE(hangs.made());
    tide::Plugins::setSearchPaths({hangs.folder(), tide::test::binaryDir() + "/simulated-camera"});
    const tide::CodeReaderCounts before = tide::CodeScanner::counts();
    Results results;
    RootViewController *scanner = openScanner(results);
    ASSERT_TRUE(scanner->hasCamera());
    ASSERT_TRUE(waitFor([&] { return hangs.holdsAReading(); }));

    const qint64 skipped = counted("skipped");
    ASSERT_TRUE(waitFor([&] { return counted("skipped") >= skipped + 10; }));
    EXPECT_FALSE(tide::CodeScanner::offerFrame(cardCode(), tide::CodeScanner::QRCode, {}));

    m_camera->setProperty("picture", cardCode());
    ASSERT_TRUE(waitFor([&] { return !results.texts.isEmpty(); }));
    EXPECT_EQ(results.texts, QList<tide::Text>({kCardText}));
    const tide::CodeReaderCounts after = tide::CodeScanner::counts();
    EXPECT_EQ(after.replaced, before.replaced + 1);
    EXPECT_EQ(after.started, before.started + 2);
    EXPECT_TRUE(reaped(hangs.firstRun()));
}

namespace {

// A first pause after a reader that cannot start that no wait of a test
// outlasts: a frame that started the reader within it was not held back.
constexpr int kHourMs = 3600 * 1000;

// The pauses the reader's thread said it waits out before a camera frame
// tries the reader again, in the order said.
QList<int> pausesLogged(const tide::test::LogCapture &log)
{
    QList<int> pauses;
    static const QRegularExpression said(QStringLiteral("camera frames try again in (\\d+) ms"));
    for (const QString &line : log.mentioning(QStringLiteral("camera frames try again in")))
        pauses << said.match(line).captured(1).toInt();
    return pauses;
}

// The search page's part: the code read is shown in an alert.
struct ShowsWhatWasRead : Results
{
    void rootViewController(RootViewController *page, const tide::Text &result) override
    {
        Results::rootViewController(page, result);
        tide::AlertView::show(QString(), result.value_or(QString()), QStringLiteral("确定"));
    }
};

QString currentAlert()
{
    tide::AlertView *alert = tide::AlertView::current();
    return alert ? alert->message() : QStringLiteral("(no alert)");
}

} // namespace

// A code reader that starts but goes in every reading (each frame's reading
// and its retry in a new reader): the camera's frames wait out a pause, as
// after a reader that cannot start, rather than starting two readers a
// frame: with a first pause longer than any wait of the test, one frame's
// reading and no other while the camera gives a hundred frames more. A page
// opened afterwards looks the reader up again: with the build's reader
// there, its frames are read.
TEST_F(ScannerCameraTest, AReaderThatGoesInEveryReadingWaitsOutAPauseNotStartedForEveryFrame)
{
    tide::CodeScanner::setFirstRetryPauseForTests(kHourMs);
    const StandInReader breaks(StandInReader::endsInEveryReading());
    ASSERT_TRUE(breaks.made());
    tide::Plugins::setSearchPaths({breaks.folder(), tide::test::binaryDir() + "/simulated-camera"});
    const tide::CodeReaderCounts before = tide::CodeScanner::counts();
    Results results;
    RootViewController *scanner = openScanner(results);
    ASSERT_TRUE(scanner->hasCamera());
    ASSERT_TRUE(waitFor([&] { return tide::CodeScanner::isHeldBack() && !tide::CodeScanner::isReading(); }));
    const qint64 ticks = counted("ticks"), offered = counted("offered");
    ASSERT_TRUE(waitFor([&] { return counted("ticks") >= ticks + 100; }));
    const tide::CodeReaderCounts after = tide::CodeScanner::counts();
    EXPECT_EQ(after.readings - before.readings, 1);
    EXPECT_EQ(after.started - before.started, 2); // the page's, and the retry's
    EXPECT_EQ(after.gone - before.gone, 2);
    EXPECT_EQ(counted("offered"), offered);
    EXPECT_TRUE(results.texts.isEmpty());

    nav()->popViewController(false);
    settle();
    tide::Plugins::setSearchPaths(
        {tide::test::binaryDir() + "/simulated-camera", tide::test::binaryDir() + "/plugins"});
    m_camera->setProperty("picture", cardCode());
    openScanner(results);
    ASSERT_TRUE(waitFor([&] { return !results.texts.isEmpty(); }));
    EXPECT_EQ(results.texts, QList<tide::Text>({kCardText}));
}

// A code reader that cannot start (its library missing) while the camera
// runs. With a first pause longer than any wait of the test, it is tried
// once, as the page opens, while the camera gives a hundred frames more,
// none of which is even asked for; the page says once, in an alert, that
// codes cannot be read, and its hint says so. With a short first pause it is
// tried again by a frame after pauses that double, each frame that was
// asked for trying it once. Made good meanwhile, it is started by the next
// frame: the alert goes unanswered, the hint is the page's own again, and
// the code shown is read.
TEST_F(ScannerCameraTest, AReaderThatCannotStartIsTriedAfterGrowingPausesNotForEveryFrame)
{
    tide::CodeScanner::setFirstRetryPauseForTests(kHourMs);
    m_camera->setProperty("interval", 3);
    StandInReader missing = StandInReader::missingLibrary();
    ASSERT_TRUE(missing.made());
    tide::Plugins::setSearchPaths({missing.folder(), tide::test::binaryDir() + "/simulated-camera"});
    const tide::CodeReaderCounts before = tide::CodeScanner::counts();
    Results results;
    RootViewController *scanner = openScanner(results);
    ASSERT_TRUE(scanner->hasCamera());
    ASSERT_TRUE(waitFor([&] { return hintText(scanner) == kCannotStart; })) << hintText(scanner).toStdString();
    const qint64 ticks = counted("ticks"), offered = counted("offered");
    ASSERT_TRUE(waitFor([&] { return counted("ticks") >= ticks + 100; }));
    EXPECT_EQ(tide::CodeScanner::counts().failedStarts, before.failedStarts + 1);
    EXPECT_EQ(counted("offered"), offered);
    ASSERT_EQ(currentAlert(), tide::CodeScannerAlerts::cannotStartMessage());
    EXPECT_EQ(tide::AlertView::queuedCount(), 0);
    EXPECT_EQ(hintText(scanner), kCannotStart);
    EXPECT_EQ(cutTexts(), "");
    tide::AlertView::current()->pressButton(0);
    nav()->popViewController(false);
    settle();

    // A visit with a short first pause: the page's try, then frames' tries.
    constexpr int kFirstPauseMs = 50;
    tide::CodeScanner::setFirstRetryPauseForTests(kFirstPauseMs);
    const tide::test::LogCapture log;
    const tide::CodeReaderCounts second = tide::CodeScanner::counts();
    const qint64 offeredBefore = counted("offered");
    scanner = openScanner(results);
    ASSERT_TRUE(waitFor([&] { return tide::CodeScanner::counts().failedStarts >= second.failedStarts + 5; }));
    const int tries = tide::CodeScanner::counts().failedStarts - second.failedStarts;
    EXPECT_LE(counted("offered") - offeredBefore, tries);
    ASSERT_TRUE(waitFor([&] { return pausesLogged(log).size() >= 5; }));
    EXPECT_EQ(pausesLogged(log).mid(0, 5), QList<int>({50, 100, 200, 400, 800}));
    EXPECT_EQ(currentAlert(), tide::CodeScannerAlerts::cannotStartMessage());
    EXPECT_EQ(hintText(scanner), kCannotStart);

    ASSERT_TRUE(missing.makeGood());
    EXPECT_TRUE(waitFor([&] { return hintText(scanner) == kResting; })) << hintText(scanner).toStdString();
    EXPECT_EQ(currentAlert(), QStringLiteral("(no alert)"));
    m_camera->setProperty("picture", cardCode());
    ASSERT_TRUE(waitFor([&] { return !results.texts.isEmpty(); }));
    EXPECT_EQ(results.texts, QList<tide::Text>({kCardText}));
    EXPECT_EQ(tide::CodeScanner::counts().started, before.started + 1);
}

// A code reader that could not be used as the page opened (it ends at once,
// its library is missing, it is not executable, or it is busy and says
// nothing), mended while the page is closed, the alert about it still
// standing: the next opening looks it up again and tries it at once, though
// the pause after its failure (longer than any wait here) has not run out.
// The alert about it goes, unanswered, and the code the camera shows is
// read: the search page's alert with the code is the one in front. A reader
// busy before it says that it runs counts as one that cannot start within a
// few seconds (well within half the limit of a reading).
TEST_F(ScannerCameraTest, AReaderMendedWhileThePageIsClosedReadsTheNextCodeAsThePageOpens)
{
    tide::CodeScanner::setFirstRetryPauseForTests(kHourMs);
    struct
    {
        const char *name;
        StandInReader reader;
        bool installed; // a program: the page says it does not start, else that it is missing
    } cases[] = {
        {"it ends at once", StandInReader("exit 0\n"), true},
        {"its library missing", StandInReader::missingLibrary(), true},
        {"it is not executable", StandInReader::notExecutable(), false},
        {"it is busy before it says that it runs", StandInReader("while :; do :; done\n"), true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.reader.made());
        tide::Plugins::setSearchPaths({c.reader.folder(), tide::test::binaryDir() + "/simulated-camera"});
        m_camera->setProperty("picture", QImage());
        const tide::CodeReaderCounts before = tide::CodeScanner::counts();
        ShowsWhatWasRead results;
        RootViewController *scanner = openScanner(results);
        const QString said =
            c.installed ? tide::CodeScannerAlerts::cannotStartMessage() : tide::CodeScannerAlerts::missingMessage();
        EXPECT_TRUE(waitFor([&] { return currentAlert() == said; },
                            tide::test::scaledMs(tide::CodeReaderProcess::kMaxReadWaitMs / 2)))
            << currentAlert().toStdString();
        if (c.installed) {
            EXPECT_EQ(hintText(scanner), kCannotStart);
            EXPECT_EQ(tide::CodeScanner::counts().failedStarts, before.failedStarts + 1);
        }
        nav()->popViewController(false);
        settle();

        ASSERT_TRUE(c.reader.makeGood());
        m_camera->setProperty("picture", cardCode());
        QElapsedTimer opened;
        opened.start();
        scanner = openScanner(results);
        ASSERT_TRUE(waitFor([&] { return !results.texts.isEmpty(); })) << hintText(scanner).toStdString();
        std::printf("the reader mended (%s): the code read %lld ms after the page opened\n", c.name,
                    static_cast<long long>(opened.elapsed()));
        EXPECT_EQ(results.texts, QList<tide::Text>({kCardText}));
        EXPECT_EQ(currentAlert(), kCardText);
        EXPECT_EQ(tide::AlertView::queuedCount(), 0);
        EXPECT_EQ(tide::CodeScanner::counts().started, before.started + 1);
        if (tide::AlertView *alert = tide::AlertView::current())
            alert->pressButton(0);
        settle();
    }
}

// A start of the reader under way as its page closes (a stand-in that holds
// before it says anything until the test lets it end, then ends) is heard by
// the page opened after it: that page says that codes cannot be read now,
// in its hint and in an alert, rather than showing its resting hint over
// frames it does not ask for.
TEST_F(ScannerCameraTest, AStartUnderWayAsThePageClosesIsHeardByThePageOpenedAfter)
{
    tide::CodeScanner::setFirstRetryPauseForTests(kHourMs);
    const StandInReader holds("echo $$ > ONCE\nwhile [ ! -e ONCE.go ]; do :; done\nexit 1\n");
    ASSERT_TRUE(holds.made());
    tide::Plugins::setSearchPaths({holds.folder(), tide::test::binaryDir() + "/simulated-camera"});
    const tide::CodeReaderCounts before = tide::CodeScanner::counts();
    Results results;
    openScanner(results);
    ASSERT_TRUE(waitFor([&] { return holds.firstRun() > 0; }));
    nav()->popViewController(false);
    settle();
    RootViewController *scanner = openScanner(results);
    EXPECT_EQ(hintText(scanner), kResting);
    QFile go(holds.folder() + "/once.go");
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();
    EXPECT_TRUE(waitFor([&] { return hintText(scanner) == kCannotStart; })) << hintText(scanner).toStdString();
    EXPECT_EQ(currentAlert(), tide::CodeScannerAlerts::cannotStartMessage());
    EXPECT_EQ(tide::CodeScanner::counts().started, before.started);
    EXPECT_TRUE(results.texts.isEmpty());
}

// A page opened while the code reader's program is missing: its camera
// shows its picture, an alert says that codes cannot be read here, and once
// it is answered the hint still says so, while no frame is asked for. The
// reader given back while the page shows (put in its place), the page finds
// it after its retry pause, and the code the camera shows is read.
TEST_F(ScannerCameraTest, APageOpenedWithoutAReaderShowsTheCameraAndReadsOnceTheReaderIsGivenBack)
{
    StandInReader absent = StandInReader::absent();
    ASSERT_TRUE(absent.made());
    tide::Plugins::setSearchPaths({absent.folder(), tide::test::binaryDir() + "/simulated-camera"});
    m_camera->setProperty("picture", cardCode());
    Results results;
    RootViewController *scanner = openScanner(results);
    EXPECT_TRUE(scanner->hasCamera());
    ASSERT_EQ(currentAlert(), tide::CodeScannerAlerts::missingMessage());
    tide::AlertView::current()->pressButton(0);
    settle();
    EXPECT_EQ(hintText(scanner), kMissing);
    const qint64 ticks = counted("ticks"), offered = counted("offered");
    ASSERT_TRUE(waitFor([&] { return counted("ticks") >= ticks + 30; }));
    EXPECT_EQ(counted("offered"), offered);
    EXPECT_EQ(hintText(scanner), kMissing);
    EXPECT_TRUE(results.texts.isEmpty());

    ASSERT_TRUE(absent.makeGood());
    QElapsedTimer givenBack;
    givenBack.start();
    ASSERT_TRUE(waitFor([&] { return !results.texts.isEmpty(); })) << hintText(scanner).toStdString();
    std::printf("the reader given back: the code read %lld ms later (the page's retry pause: %d ms)\n",
                static_cast<long long>(givenBack.elapsed()), tide::CodeScanner::retryPauseMs());
    EXPECT_EQ(results.texts, QList<tide::Text>({kCardText}));
    EXPECT_EQ(currentAlert(), QStringLiteral("(no alert)"));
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
        if (QObject *camera = tide::Plugins::load(QString::fromLatin1(tide::Plugins::scanner));
            camera && camera->property("ticks").isValid()) {
            // The simulated camera, showing its scene (no code: the page
            // stays) at its own pace.
            camera->setProperty("deliver", true);
            camera->setProperty("picture", QImage());
            camera->setProperty("interval", 33);
        }
        const auto visit = [&] {
            Results results;
            QPointer<RootViewController> scanner = openScanner(results);
            ASSERT_TRUE(scanner);
            QPointer<QWidget> view = scanner->cameraView();
            EXPECT_EQ(bool(view), scanner->hasCamera());
            // The page stays while its scan line runs a third of its way,
            // painted frame after frame.
            const qreal third = tide::frame(scanner->logoImageView()).height() / 3;
            EXPECT_TRUE(waitFor([&] { return !scanner || scanner->lineTranslation() > third; }));
            ASSERT_TRUE(scanner) << "the page closed itself";
            EXPECT_TRUE(results.texts.isEmpty());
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
            if (hintText(scanner) != kResting)
                return true; // over before the quit: a fault
            if (bomb == Bomb::LargePicture)
                return clockNs(CLOCK_PROCESS_CPUTIME_ID) - processorNs > 300 * 1000000;
            readers = codeReadersOf(::getpid());
            return !readers.isEmpty();
        },
        tide::test::scaledMs(60000));
    if (!underWay || hintText(scanner) != kResting || (bomb == Bomb::QrCorners && readers.size() != 1))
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
