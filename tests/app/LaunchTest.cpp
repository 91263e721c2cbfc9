// What stops the program before its window: settings it cannot use and
// folders it cannot own.
#include "TestSupport.h"

#include "app/Launch.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace tide;

namespace {

// Result of one run of the program. Timeouts and crashes are folded into exitCode -1, so they can
// never pass a check for status 0, 1 or 2.
struct ProgramResult
{
    int exitCode = -1;
    QString errors;
};

// XDG_CONFIG_HOME points at a folder the sandbox never creates, unless configHome is given, so a
// default tide.conf under the runner's own config folder is never read. QT_LOGGING_RULES is
// removed so the runner's rules cannot add lines to the stderr the tests search.
QProcessEnvironment programEnvironment(const test::TempSandbox &box, const QString &configHome = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", configHome.isEmpty() ? box.root() + "/no-config" : configHome);
    env.insert("XDG_RUNTIME_DIR", box.root());
    env.remove("QT_LOGGING_RULES");
    return env;
}

// The real program, headless, quitting at once.
ProgramResult runProgram(const test::TempSandbox &box, const QStringList &extra, const QString &configHome = QString())
{
    QProcess tide;
    tide.setProcessEnvironment(programEnvironment(box, configHome));
    // The fixed options come first, so "--quit-after 0" makes the program quit at once unless a
    // later --quit-after in extra takes its place, as the screenshot cases use.
    tide.start(test::binaryDir() + "/tide", QStringList{"--offscreen", "--quit-after", "0", "--data-dir", box.dataDir(),
                                                        "--keychain-dir", box.keychainDir()}
                                                + extra);
    if (!tide.waitForFinished(test::scaledMs(120000)))
        return {-1, "the program did not end: " + tide.errorString()};
    // A crash reports -1 here rather than Qt's leftover exit code.
    return {tide.exitStatus() == QProcess::NormalExit ? tide.exitCode() : -1,
            QString::fromUtf8(tide.readAllStandardError())};
}

// The real program, headless, running until the signal is sent to it once
// it has shown its first frame and opened its push inbox.
ProgramResult runProgramUntil(int signal, const test::TempSandbox &box, const QStringList &extra)
{
    QProcess tide;
    tide.setProcessEnvironment(programEnvironment(box));
    QString errors;
    // Standard error is gathered as it arrives, because the wait below must see the "registered;
    // inbox" line while the program is still running.
    QObject::connect(&tide, &QProcess::readyReadStandardError,
                     [&] { errors += QString::fromUtf8(tide.readAllStandardError()); });
    tide.start(test::binaryDir() + "/tide",
               QStringList{"--offscreen", "--data-dir", box.dataDir(), "--keychain-dir", box.keychainDir()} + extra);
    // The signal is sent only after the program logs that its push inbox registered. Sending it
    // earlier would test a quit during startup instead.
    if (!test::waitFor([&] { return errors.contains("registered; inbox"); }, test::scaledMs(120000)))
        return {-1, "the program never said it was running (its push inbox registered): " + errors};
    ::kill(pid_t(tide.processId()), signal);
    if (!tide.waitForFinished(test::scaledMs(30000)))
        return {-1, "the program did not end on the signal: " + errors};
    // Picks up whatever the program wrote between the last ready-read and its exit.
    errors += QString::fromUtf8(tide.readAllStandardError());
    return {tide.exitStatus() == QProcess::NormalExit ? tide.exitCode() : -1, errors};
}

// Creates missing parent folders first. Returns false if the file cannot be opened or fewer bytes
// than given were written; an empty array writes an empty file.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Keeps the permission bits together with setuid, setgid and sticky (mask 07777), so an extra bit
// fails an equality check. Returns -1 when stat fails, which matches no expected mode.
int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// How many colours the picture shows.
qsizetype colorsOf(const QImage &picture)
{
    // After conversion, every pixel is one 32-bit QRgb, so a scan line can be read as a QRgb
    // array.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> colors;
    for (int y = 0; y < argb.height(); ++y) {
        // Only width() pixels are taken, so any padding at the end of the line is not counted.
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        // The set drops repeated pixels, so the final size counts distinct colours across the
        // whole picture.
        colors.unite(QSet<QRgb>(line, line + argb.width()));
    }
    return colors.size();
}

// Each case pairs the file's bytes with the text its refusal must contain. "what" labels failures,
// and "why" is matched as a substring of the message.
const struct
{
    const char *what;
    std::optional<QByteArray> content; // none: no file at all
    const char *why;
} kBadFiles[] = {
    {"a missing file", std::nullopt, "it cannot be read"},
    {"garbage", QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16), "it is not a settings file"},
    {"an empty file", QByteArray(), "it holds no setting"},
    {"an IV cut short", "[crypto]\niv=Yz7tIdE0wAvE2q1\n",
     "crypto/iv must be 16 bytes of text or 32 hexadecimal digits"},
    {"a login key part of letters", "[crypto]\nloginKeyPrefix=tidetide\n",
     "crypto/loginKeyPrefix must be 8 hexadecimal digits"},
    {"a port past 65535", "[portal]\nport=99999\n", "portal/port must be a port number from 1 to 65535"},
    {"an invitation alphabet of one symbol", "[invite]\nalphabet=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n",
     "invite/alphabet must be 32 different characters"},
};

} // namespace

TEST(Launch, ASettingsFileThatCannotBeUsedIsRefusedWithItsReason)
{
    // A fresh sandbox for each case keeps one case's file from being seen by the next.
    for (const auto &c : kBadFiles) {
        test::TempSandbox box;
        const QString file = box.root() + "/bad.conf";
        // The missing-file case writes nothing, so the path points at no file.
        if (c.content) {
            ASSERT_TRUE(writeFile(file, *c.content));
        }
        LaunchOptions options;
        options.config = file;
        options.dataDir = box.dataDir();
        options.keychainDir = box.keychainDir();
        QString message;
        // applyLaunchOptions returns false on refusal and leaves the reason in message. The
        // message must start with the file's path and contain the case's reason.
        EXPECT_FALSE(applyLaunchOptions(options, message)) << c.what;
        EXPECT_TRUE(message.startsWith("cannot use the settings file " + file + ": ")) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.why))) << c.what << ": " << message.toStdString();
    }
}

TEST(Launch, TheProgramStopsOnASettingsFileItCannotUse)
{
    // Named on the command line, and as the user's default file.
    for (const bool named : {true, false}) {
        for (const auto &c : {kBadFiles[1], kBadFiles[3], kBadFiles[4], kBadFiles[5], kBadFiles[6]}) {
            test::TempSandbox box;
            const QString configHome = box.root() + "/config";
            // When not named, the file goes where the program looks by default, tide/tide.conf
            // under XDG_CONFIG_HOME. runProgram is given configHome so the two agree.
            const QString file = named ? box.root() + "/bad.conf" : configHome + "/tide/tide.conf";
            ASSERT_TRUE(writeFile(file, *c.content));
            const ProgramResult run = runProgram(box, named ? QStringList{"--config", file} : QStringList{}, configHome);
            // Status 2 is the refusal status, and the reason reaches stderr prefixed with "tide:
            // ".
            EXPECT_EQ(run.exitCode, 2) << c.what << ": " << run.errors.toStdString();
            EXPECT_TRUE(run.errors.contains("tide: cannot use the settings file " + file + ": " + c.why))
                << c.what << ": " << run.errors.toStdString();
        }
    }
}

TEST(Launch, AWorkingFileWithAHexIvStartsAndTheFoldersBecomeOwnerOnly)
{
    test::TempSandbox box;
    const QString file = box.root() + "/good.conf";
    // The two adjacent literals join into one line of 32 hexadecimal digits, the hex form of the
    // IV.
    ASSERT_TRUE(writeFile(file, "[crypto]\niv=80818283848586878889" "8a8b8c8d8e8f\n"));
    // Left by an earlier run with loose modes.
    ASSERT_TRUE(writeFile(box.dataDir() + "/Library/Caches/demo.plist", "{}"));
    // File and folders start world-writable, so the later checks show that the run tightened them.
    ASSERT_EQ(::chmod(QFile::encodeName(box.dataDir() + "/Library/Caches/demo.plist").constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(box.dataDir() + "/Library/Caches").constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(box.keychainDir()).constData(), 0777), 0);

    const ProgramResult run = runProgram(box, {"--config", file});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // The run must leave its folders at 0700 and its files at 0600. That includes
    // dataUsage.sqlite, which the run itself creates.
    EXPECT_EQ(modeOf(box.dataDir() + "/Library/Caches"), 0700);
    EXPECT_EQ(modeOf(box.dataDir() + "/Library/Caches/demo.plist"), 0600);
    EXPECT_EQ(modeOf(box.keychainDir()), 0700);
    EXPECT_EQ(modeOf(box.dataDir() + "/Documents/dataUsage.sqlite"), 0600);
}

TEST(Launch, TheProgramStopsOnAFolderOfAnotherUser)
{
    // chown to another uid needs root, so the test is skipped otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    for (const QString &sub : {QString("/data/Documents"), QString("/keychain")}) {
        test::TempSandbox box;
        const QString folder = box.root() + sub;
        // A gid of -1 leaves the folder's group as it is and changes only the owner.
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 4242, gid_t(-1)), 0);
        const ProgramResult run = runProgram(box, {});
        EXPECT_EQ(run.exitCode, 2) << run.errors.toStdString();
        // The message names both the folder and the uid that owns it.
        EXPECT_TRUE(run.errors.contains(folder + " belongs to another user (uid 4242)")) << run.errors.toStdString();
    }
}

// A data folder named on the command line may hold the user's own files (a
// home folder's Documents): the start makes the program's own folders and
// files owner-only and leaves the others' modes, and takes away only its
// own writes' leftovers.
TEST(Launch, ADataFolderHoldingOtherFilesKeepsThemAsTheyAre)
{
    test::TempSandbox box;
    const struct
    {
        QString path;
        bool folder;
        int mode;
    } foreign[] = {
        {box.dataDir() + "/Documents/report.odt", false, 0664},
        {box.dataDir() + "/Documents/Photos", true, 0755},
        {box.dataDir() + "/Documents/Photos/beach.jpg", false, 0644},
        {box.dataDir() + "/Library/Fonts", true, 0755},
        {box.dataDir() + "/Library/Fonts/draft.txt.tmp-a1B2c3", false, 0644},
        {box.keychainDir() + "/notes.txt", false, 0640},
    };
    for (const auto &e : foreign) {
        // Each foreign entry is created and then given its mode explicitly, whatever the umask.
        ASSERT_TRUE(e.folder ? QDir().mkpath(e.path) : writeFile(e.path, "the user's")) << e.path.toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(e.path).constData(), mode_t(e.mode)), 0) << e.path.toStdString();
    }
    // The program's own, left loose, and a write of its cut short.
    const QString plist = box.dataDir() + "/Library/Caches/demo.plist";
    // A leftover beside the program's own plist, which the run is expected to delete.
    const QString cutShort = plist + ".tmp-Xy12Zw";
    ASSERT_TRUE(writeFile(cutShort, "<?xml"));
    ASSERT_EQ(::chmod(QFile::encodeName(box.dataDir() + "/Documents").constData(), 0755), 0);

    const ProgramResult run = runProgram(box, {});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    for (const auto &e : foreign)
        EXPECT_EQ(modeOf(e.path), e.mode) << e.path.toStdString();
    EXPECT_EQ(modeOf(box.dataDir() + "/Documents"), 0700);
    EXPECT_EQ(modeOf(plist), 0600);
    EXPECT_FALSE(QFileInfo::exists(cutShort));
}

TEST(Program, HelpNamesTheProgramAndSaysWhenTheScreenshotIsSaved)
{
    QProcess tide;
    // No sandbox is used. --help prints to standard output and ends with status 0 before any
    // folder is needed.
    tide.start(test::binaryDir() + "/tide", {"--help"});
    ASSERT_TRUE(tide.waitForFinished(test::scaledMs(60000))) << "tide --help did not end";
    const QString help = QString::fromUtf8(tide.readAllStandardOutput());
    EXPECT_EQ(tide.exitCode(), 0);
    EXPECT_TRUE(help.startsWith("Usage: tide [options]")) << help.toStdString();
    // simplified() collapses the help's line wrapping, so the sentence matches however it is
    // broken across lines.
    EXPECT_TRUE(help.simplified().contains("however it quits: after --quit-after, at the end of a scenario, on "
                                           "closing the window, on Ctrl-C, SIGTERM or SIGHUP"))
        << help.toStdString();
    // Qt's --help-all is not offered. The next test shows it is refused.
    EXPECT_FALSE(help.contains("--help-all")) << help.toStdString();
}

// An option the help does not list stops the program before it starts,
// Qt's own help among them.
TEST(Program, AnOptionTheHelpDoesNotListStopsItWithStatus2)
{
    for (const char *option : {"--help-all", "--bogus"}) {
        test::TempSandbox box;
        const ProgramResult run = runProgram(box, {option});
        EXPECT_EQ(run.exitCode, 2) << option << ": " << run.errors.toStdString();
        // option + 2 skips the leading "--", because the message names the option without its
        // dashes.
        EXPECT_TRUE(run.errors.startsWith(QStringLiteral("tide: Unknown option '%1'.").arg(option + 2)))
            << run.errors.toStdString();
    }
}

// --screenshot saves the window, as a PNG whatever the file's name,
// however the program quits: after --quit-after, or on a quit signal
// without it.
TEST(Program, SavesItsScreenshotAtWhateverQuitComes)
{
    const struct
    {
        const char *what;
        QStringList options;
        int signal; // 0: none, the program quits by itself
        const char *file;
    } cases[] = {
        {"--quit-after 0", {"--quit-after", "0"}, 0, "shot.png"},
        {"--quit-after 300", {"--quit-after", "300"}, 0, "shot.png"},
        {"SIGTERM", {}, SIGTERM, "shot.png"},
        {"SIGINT", {}, SIGINT, "shot.png"},
        {"a name without .png", {"--quit-after", "0"}, 0, "shot"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        test::TempSandbox box;
        const QString shot = box.root() + "/" + c.file;
        // (runProgram's own --quit-after 0 gives way to a later one.)
        const QStringList options = c.options + QStringList{"--screenshot", shot};
        // Cases with a signal run until that signal; the others quit through --quit-after.
        const ProgramResult run = c.signal ? runProgramUntil(c.signal, box, options) : runProgram(box, options);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        // The format is forced to PNG, so the file named "shot" with no extension is still read. A
        // failed read gives a null image, whose size fails the next check.
        const QImage picture(shot, "PNG");
        // The window's fixed size in the saved picture.
        EXPECT_EQ(picture.size(), QSize(640, 1136)) << run.errors.toStdString();
        // The introduction's first page, not an empty window.
        EXPECT_GT(colorsOf(picture), 100);
    }
}

TEST(Program, AScreenshotThatCannotBeSavedEndsWithStatus1)
{
    test::TempSandbox box;
    // The folder does not exist, so saving fails. Status 1 separates this from the refusals that
    // end with 2.
    const QString shot = box.root() + "/no-such-folder/shot.png";
    // Quits through runProgram's own "--quit-after 0".
    const ProgramResult quitAfter = runProgram(box, {"--screenshot", shot});
    EXPECT_EQ(quitAfter.exitCode, 1) << quitAfter.errors.toStdString();
    EXPECT_TRUE(quitAfter.errors.contains("tide: cannot save " + shot)) << quitAfter.errors.toStdString();
    // The same failure when the quit comes from SIGTERM; only the status is checked here.
    const ProgramResult signalled = runProgramUntil(SIGTERM, box, {"--screenshot", shot});
    EXPECT_EQ(signalled.exitCode, 1) << signalled.errors.toStdString();
}
