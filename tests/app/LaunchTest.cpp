// What stops the program before its window: settings it cannot use and
// folders it cannot own.
#include "TestSupport.h"

#include "app/Launch.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace tide;

namespace {

struct ProgramResult
{
    int exitCode = -1;
    QString errors;
};

// The real program, headless, quitting at once.
ProgramResult runProgram(const test::TempSandbox &box, const QStringList &extra, const QString &configHome = QString())
{
    QProcess tide;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", configHome.isEmpty() ? box.root() + "/no-config" : configHome);
    tide.setProcessEnvironment(env);
    tide.start(test::binaryDir() + "/tide", QStringList{"--offscreen", "--quit-after", "0", "--data-dir", box.dataDir(),
                                                        "--keychain-dir", box.keychainDir()}
                                                + extra);
    if (!tide.waitForFinished(test::scaledMs(120000)))
        return {-1, "the program did not end: " + tide.errorString()};
    return {tide.exitStatus() == QProcess::NormalExit ? tide.exitCode() : -1,
            QString::fromUtf8(tide.readAllStandardError())};
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

const struct
{
    const char *what;
    std::optional<QByteArray> content; // none: no file at all
    const char *why;
} kBadFiles[] = {
    {"a missing file", std::nullopt, "it cannot be read"},
    {"garbage", QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16), "it is not a settings file"},
    {"an empty file", QByteArray(), "it holds no setting"},
    {"an IV cut short", "[crypto]\niv=Yz7tIdE0wAvE2q1\n", "crypto/iv must be 16 bytes of text or 32 hexadecimal digits"},
    {"a login key part of letters", "[crypto]\nloginKeyPrefix=tidetide\n",
     "crypto/loginKeyPrefix must be 8 hexadecimal digits"},
    {"a port past 65535", "[portal]\nport=99999\n", "portal/port must be a port number from 1 to 65535"},
};

} // namespace

TEST(Launch, ASettingsFileThatCannotBeUsedIsRefusedWithItsReason)
{
    for (const auto &c : kBadFiles) {
        test::TempSandbox box;
        const QString file = box.root() + "/bad.conf";
        if (c.content) {
            ASSERT_TRUE(writeFile(file, *c.content));
        }
        LaunchOptions options;
        options.config = file;
        options.dataDir = box.dataDir();
        options.keychainDir = box.keychainDir();
        QString message;
        EXPECT_FALSE(applyLaunchOptions(options, message)) << c.what;
        EXPECT_TRUE(message.startsWith("cannot use the settings file " + file + ": ")) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.why))) << c.what << ": " << message.toStdString();
    }
}

TEST(Launch, TheProgramStopsOnASettingsFileItCannotUse)
{
    // Named on the command line, and as the user's default file.
    for (const bool named : {true, false}) {
        for (const auto &c : {kBadFiles[1], kBadFiles[3], kBadFiles[4], kBadFiles[5]}) {
            test::TempSandbox box;
            const QString configHome = box.root() + "/config";
            const QString file = named ? box.root() + "/bad.conf" : configHome + "/tide/tide.conf";
            ASSERT_TRUE(writeFile(file, *c.content));
            const ProgramResult run = runProgram(box, named ? QStringList{"--config", file} : QStringList{}, configHome);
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
    ASSERT_TRUE(writeFile(file, "[crypto]\niv=80818283848586878889" "8a8b8c8d8e8f\n"));
    // Left by an earlier run with loose modes.
    ASSERT_TRUE(writeFile(box.dataDir() + "/Library/Caches/demo.plist", "{}"));
    ASSERT_EQ(::chmod(QFile::encodeName(box.dataDir() + "/Library/Caches/demo.plist").constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(box.dataDir() + "/Library/Caches").constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(box.keychainDir()).constData(), 0777), 0);

    const ProgramResult run = runProgram(box, {"--config", file});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(modeOf(box.dataDir() + "/Library/Caches"), 0700);
    EXPECT_EQ(modeOf(box.dataDir() + "/Library/Caches/demo.plist"), 0600);
    EXPECT_EQ(modeOf(box.keychainDir()), 0700);
    EXPECT_EQ(modeOf(box.dataDir() + "/Documents/dataUsage.sqlite"), 0600);
}

TEST(Launch, TheProgramStopsOnAFolderOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    for (const QString &sub : {QString("/data/Documents"), QString("/keychain")}) {
        test::TempSandbox box;
        const QString folder = box.root() + sub;
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 4242, gid_t(-1)), 0);
        const ProgramResult run = runProgram(box, {});
        EXPECT_EQ(run.exitCode, 2) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(folder + " belongs to another user (uid 4242)")) << run.errors.toStdString();
    }
}
