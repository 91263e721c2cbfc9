/*
 * Tests of the app's private folders, its atomic file writes, its settings and the user-defaults
 * file. Tests that touch Sandbox or Settings first make a test::TempSandbox, so the folders and
 * files they check lie under that temporary root. Settings is one shared instance whose values are
 * built-in defaults until a file is loaded over them. The last test, run through
 * TIDE_EVERY_WRITE_FAILURE, arms a write failure between two good writes.
 */
#include "LogCapture.h"
#include "TestSupport.h"
#include "WriteFailures.h"

#include "platform/FileUtil.h"
#include "platform/Sandbox.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tide;

namespace {
// The permission bits of the path, such as 0700 for an owner-only folder, or -1 when stat fails,
// so a missing path never matches an expected mode.
int mode(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // The mask drops the file-type bits and the setuid, setgid and sticky bits, leaving only read,
    // write and execute for owner, group and others.
    return st.st_mode & 0777;
}
} // namespace

TEST(Sandbox, LayoutIsPrivateAndKeychainLivesOutside)
{
    test::TempSandbox box;
    const struct {
        QString path;
    } folders[] = {{Sandbox::dataDir()},     {Sandbox::documentsDir()},  {Sandbox::cachesDir()},
                   {Sandbox::preferencesDir()}, {Sandbox::keychainDir()}};
    for (const auto &f : folders) {
        EXPECT_TRUE(QFileInfo(f.path).isDir()) << f.path.toStdString();
        EXPECT_EQ(mode(f.path), 0700) << f.path.toStdString();
    }
    EXPECT_EQ(Sandbox::documentsDir(), box.dataDir() + "/Documents");
    EXPECT_EQ(Sandbox::cachesDir(), box.dataDir() + "/Library/Caches");
    // The keychain folder sits outside the data folder, which is why wipeData below leaves the
    // keychain item in place.
    EXPECT_FALSE(Sandbox::keychainDir().startsWith(Sandbox::dataDir() + "/"));

    // The user-defaults file is owner-only and survives only in the data folder.
    ASSERT_TRUE(UserDefaults::setInteger(3, "data_base_version"));
    EXPECT_EQ(mode(Sandbox::userDefaultsFile()), 0600);
    EXPECT_EQ(UserDefaults::integerForKey("data_base_version"), 3);
    ASSERT_TRUE(writeFileAtomically(Sandbox::keychainDir() + "/item", "secret"));
    box.wipeData();
    // A key missing after the wipe reads as 0.
    EXPECT_EQ(UserDefaults::integerForKey("data_base_version"), 0);
    EXPECT_EQ(readWholeFile(Sandbox::keychainDir() + "/item"), QByteArray("secret"));
}

TEST(Sandbox, DefaultKeychainSitsBesideTheDataFolder)
{
    EXPECT_EQ(Sandbox::defaultKeychainDir("/home/u/.local/share/tide"), "/home/u/.local/share/tide-keychain");
    // Any trailing slash is dropped before "-keychain" is appended, so "/tmp/x/data/" gives
    // "/tmp/x/data-keychain".
    EXPECT_EQ(Sandbox::defaultKeychainDir("/tmp/x/data/"), "/tmp/x/data-keychain");
}

TEST(FileUtil, AtomicWriteReplacesWholeFileOwnerOnly)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/sub/deeper/file.txt";
    ASSERT_TRUE(writeFileAtomically(path, "first"));
    ASSERT_TRUE(writeFileAtomically(path, "second"));
    EXPECT_EQ(readWholeFile(path), QByteArray("second"));
    EXPECT_EQ(mode(path), 0600);
    EXPECT_EQ(mode(dir.path() + "/sub"), 0700);
    // Nothing but the file is left behind.
    EXPECT_EQ(QDir(dir.path() + "/sub/deeper").entryList(QDir::Files | QDir::Hidden).size(), 1);
    bool ok = true;
    EXPECT_TRUE(readWholeFile(dir.path() + "/missing", &ok).isEmpty());
    EXPECT_FALSE(ok);
}

TEST(Settings, LoadsFileOverDefaults)
{
    test::TempSandbox box;
    auto &s = Settings::instance();
    EXPECT_EQ(s.portalUrl().toString(), "http://127.0.0.1:4555/portalServer/services/PortalService");
    EXPECT_EQ(s.value("push/port"), "5551");
    EXPECT_EQ(s.aesIv().size(), 16);
    EXPECT_EQ(s.loginKeyPrefix().size(), 8);
    EXPECT_EQ(s.inviteAlphabet().size(), 32);
    EXPECT_EQ(s.payPageUrl().path(), "/pay.html");
    EXPECT_EQ(s.storePageUrl().path(), "/us/app/id" + s.storeId());
    EXPECT_EQ(s.storeLookupUrl().query(), "id=" + s.storeId());

    const QString file = box.root() + "/custom.conf";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The quoted, comma-separated value must split into two domains.
    f.write("[portal]\nport=4999\nhost=127.0.0.1\n[domains]\nspecialTop=\"a.example,b.example\"\n");
    f.close();
    ASSERT_TRUE(s.load(file));
    EXPECT_EQ(s.portalUrl().port(), 4999);
    EXPECT_EQ(s.specialTopDomains(), QStringList({"a.example", "b.example"}));
    // Keys the file lacks keep their defaults.
    EXPECT_EQ(s.value("push/path"), "/iosPush/putiostoken.do");
    EXPECT_FALSE(s.load(box.root() + "/missing.conf"));
}

TEST(Settings, ShippedFileMatchesBuiltInDefaults)
{
    test::TempSandbox box;
    auto &s = Settings::instance();
    ASSERT_TRUE(s.load(test::sourceDir() + "/resources/tide.conf"));
    // Each built-in default must read back unchanged after the shipped file is loaded, so the file
    // and the defaults cannot disagree.
    for (const auto &[key, value] : Settings::defaults())
        EXPECT_EQ(s.value(key), value) << key.toStdString();
}

namespace {
class UserDefaultsWrite : public test::EveryWriteFailure
{
};
} // namespace

TEST_P(UserDefaultsWrite, AFailedWriteKeepsTheFileAndReportsIt)
{
    ASSERT_TRUE(UserDefaults::setInteger(2, "data_base_version"));
    const QByteArray before = readWholeFile(Sandbox::userDefaultsFile());
    // From here the write fails; the old file and value must survive, with exactly one line
    // logged.
    writes->arm();
    test::LogCapture log;
    EXPECT_FALSE(UserDefaults::setInteger(3, "data_base_version"));
    EXPECT_EQ(readWholeFile(Sandbox::userDefaultsFile()), before);
    EXPECT_EQ(UserDefaults::integerForKey("data_base_version"), 2);
    EXPECT_EQ(log.lines().size(), 1) << log.all().toStdString();
    // Once disarmed, the same write succeeds, so the failure left nothing stuck.
    writes->disarm();
    EXPECT_TRUE(UserDefaults::setInteger(3, "data_base_version"));
    EXPECT_EQ(UserDefaults::integerForKey("data_base_version"), 3);
}

TIDE_EVERY_WRITE_FAILURE(UserDefaultsWrite);
