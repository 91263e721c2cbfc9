/*
 * Checks the private folder layout of the sandbox, owner-only atomic file writes, and how Settings
 * takes or refuses a configuration file. Settings::instance() is one shared object. The tests that
 * load several files call reset() before each load, so values taken from one case cannot carry
 * over into the next. The last test is parameterised over write failures. It shows that a failed
 * user-defaults write leaves both the file and the stored value as they were.
 */
#include "TestSupport.h"
#include "WriteFailures.h"

#include "platform/Settings.h"
#include "platform/disk/FileUtil.h"
#include "platform/disk/Sandbox.h"
#include "platform/disk/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tide;

namespace {
// Returns the permission bits of a path, or -1 when stat fails. Masking with 0777 drops the
// file-type, setuid and sticky bits, so the result can be compared exactly with 0700 or 0600.
int mode(const QString &path)
{
    struct stat st {};
    // encodeName turns the path into the local file-system encoding, so non-ASCII paths reach stat
    // unchanged.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return st.st_mode & 0777;
}
} // namespace

TEST(Sandbox, LayoutIsPrivateAndKeychainLivesOutside)
{
    test::TempSandbox box;
    // Each folder is kept in a struct so a failed expectation can print its path.
    const struct {
        QString path;
    } folders[] = {{Sandbox::dataDir()},     {Sandbox::documentsDir()},  {Sandbox::cachesDir()},
                   {Sandbox::preferencesDir()}, {Sandbox::keychainDir()}};
    for (const auto &f : folders) {
        EXPECT_TRUE(QFileInfo(f.path).isDir()) << f.path.toStdString();
        // 0700 means only the owner can list, read or enter the folder.
        EXPECT_EQ(mode(f.path), 0700) << f.path.toStdString();
    }
    EXPECT_EQ(Sandbox::documentsDir(), box.dataDir() + "/Documents");
    EXPECT_EQ(Sandbox::cachesDir(), box.dataDir() + "/Library/Caches");
    // The trailing "/" matters here. A sibling such as "<data>-keychain" begins with the data
    // path, yet it is not inside that folder.
    EXPECT_FALSE(Sandbox::keychainDir().startsWith(Sandbox::dataDir() + "/"));

    // The user-defaults file is owner-only and survives only in the data folder.
    ASSERT_TRUE(test::written([](DiskWriter::Done done) { UserDefaults::setInteger(3, "data_base_version", done); }));
    // 0600 means only the owner can read or write the file.
    EXPECT_EQ(mode(Sandbox::userDefaultsFile()), 0600);
    EXPECT_EQ(UserDefaults::integerForKey("data_base_version"), 3);
    // The keychain item is written before the wipe, so the checks below show that the wipe reaches
    // user defaults and leaves the keychain alone.
    ASSERT_TRUE(writeFileAtomically(Sandbox::keychainDir() + "/item", "secret"));
    box.wipeData();
    // After the wipe the key is gone, and integerForKey gives 0 for a missing key.
    EXPECT_EQ(UserDefaults::integerForKey("data_base_version"), 0);
    EXPECT_EQ(readWholeFile(Sandbox::keychainDir() + "/item"), QByteArray("secret"));
}

TEST(Sandbox, DefaultKeychainSitsBesideTheDataFolder)
{
    // The keychain folder is the data path with "-keychain" added.
    EXPECT_EQ(Sandbox::defaultKeychainDir("/home/u/.local/share/tide"), "/home/u/.local/share/tide-keychain");
    // A trailing slash is dropped first. Otherwise the result would be "/tmp/x/data/-keychain", a
    // folder inside the data folder.
    EXPECT_EQ(Sandbox::defaultKeychainDir("/tmp/x/data/"), "/tmp/x/data-keychain");
}

TEST(FileUtil, AtomicWriteReplacesWholeFileOwnerOnly)
{
    QTemporaryDir dir;
    // The two parent folders do not exist yet, so writeFileAtomically has to create them.
    const QString path = dir.path() + "/sub/deeper/file.txt";
    ASSERT_TRUE(writeFileAtomically(path, "first"));
    // The second write replaces the first rather than appending to it.
    ASSERT_TRUE(writeFileAtomically(path, "second"));
    EXPECT_EQ(readWholeFile(path), QByteArray("second"));
    EXPECT_EQ(mode(path), 0600);
    // Parent folders it creates are owner-only as well.
    EXPECT_EQ(mode(dir.path() + "/sub"), 0700);
    // Nothing but the file is left behind.
    EXPECT_EQ(QDir(dir.path() + "/sub/deeper").entryList(QDir::Files | QDir::Hidden).size(), 1);
    // ok starts as true, so the check below proves that readWholeFile sets it to false for a
    // missing file.
    bool ok = true;
    EXPECT_TRUE(readWholeFile(dir.path() + "/missing", &ok).isEmpty());
    EXPECT_FALSE(ok);
}

TEST(Settings, LoadsFileOverDefaults)
{
    test::TempSandbox box;
    auto &s = Settings::instance();
    // No file is loaded yet, so every value here comes from the built-in defaults.
    EXPECT_EQ(s.portalUrl().toString(), "http://127.0.0.1:4555/portalServer/services/PortalService");
    EXPECT_EQ(s.value("push/port"), "5551");
    EXPECT_EQ(s.aesIv().size(), 16);
    EXPECT_EQ(s.loginKeyPrefix().size(), 8);
    EXPECT_EQ(s.inviteAlphabet().size(), 32);
    EXPECT_EQ(s.payPageUrl().path(), "/pay.html");
    // storeId appears in both the page path and the lookup query, so both addresses are built from
    // the same setting.
    EXPECT_EQ(s.storePageUrl().path(), "/us/app/id" + s.storeId());
    EXPECT_EQ(s.storeLookupUrl().query(), "id=" + s.storeId());

    const QString file = box.root() + "/custom.conf";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file sets only three keys. The quoted, comma-separated specialTop value is split into a
    // list.
    f.write("[portal]\nport=4999\nhost=127.0.0.1\n[domains]\nspecialTop=\"a.example,b.example\"\n");
    f.close();
    ASSERT_TRUE(s.load(file));
    EXPECT_EQ(s.portalUrl().port(), 4999);
    EXPECT_EQ(s.specialTopDomains(), QStringList({"a.example", "b.example"}));
    // Keys the file lacks keep their defaults.
    EXPECT_EQ(s.value("push/path"), "/iosPush/putiostoken.do");
    // Loading a missing file returns false.
    EXPECT_FALSE(s.load(box.root() + "/missing.conf"));

    // Without a temporary folder (a file stands where it should be) the
    // file is read all the same.
    const QByteArray tmp = qgetenv("TMPDIR");
    // TMPDIR now names a regular file, so no temporary folder can be made under it.
    qputenv("TMPDIR", QFile::encodeName(file));
    // reset drops the earlier load, so port 4999 below can only come from this second reading.
    s.reset();
    EXPECT_TRUE(s.load(file));
    EXPECT_EQ(s.portalUrl().port(), 4999);
    // qgetenv returns a null array when the variable was unset. In that case it is unset again
    // rather than set to empty, because other tests in the same process read this environment.
    if (tmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmp);
}

TEST(Settings, ShippedFileMatchesBuiltInDefaults)
{
    test::TempSandbox box;
    auto &s = Settings::instance();
    // A default changed in code but not in resources/tide.conf, or the other way round, fails the
    // loop below for that key.
    ASSERT_TRUE(s.load(test::sourceDir() + "/resources/tide.conf"));
    for (const auto &[key, value] : Settings::defaults())
        EXPECT_EQ(s.value(key), value) << key.toStdString();
}

namespace {

// Returns the path on success or an empty string when the file cannot be opened. The QFile closes
// the file as it goes out of scope, before load reads it.
QString writeConf(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(content);
    return path;
}

} // namespace

TEST(Settings, AFileWithoutOneSettingOrWithABadSharedValueIsRefusedWhole)
{
    test::TempSandbox box;
    auto &s = Settings::instance();
    // Each case pairs a file's content with a fragment that the refusal reason must contain.
    const struct
    {
        const char *what;
        QByteArray content;
        const char *why;
    } cases[] = {
        {"empty", "", "holds no setting"},
        {"prose", "These are not settings.\nNot one of them.\n", "not a settings file"},
        {"binary garbage",
         QByteArray("\x7f"
                    "ELF\x02\x01\x01\x00\x00\x00\xff\xfe\x00=",
                    15),
         "no setting"},
        {"only unknown keys", "[portal]\nhostname=example\n[other]\nkey=1\n", "holds no setting"},
        {"only comments", "; portal\n; crypto\n", "holds no setting"},
        {"a comment that is not one", "# the test portal\n[portal]\nport=4999\n", "neither a [section]"},
        {"IV of 15 bytes", "[portal]\nport=4999\n[crypto]\niv=123456789012345\n", "crypto/iv"},
        {"IV of 17 bytes", "[portal]\nport=4999\n[crypto]\niv=12345678901234567\n", "crypto/iv"},
        {"IV of 16 characters, not 16 bytes", "[portal]\nport=4999\n[crypto]\niv=潮汐12345678901234\n", "crypto/iv"},
        {"IV of 31 hex digits", "[portal]\nport=4999\n[crypto]\niv=00112233445566778899aabbccddeef\n", "crypto/iv"},
        {"IV of 32 digits, not all hex", "[portal]\nport=4999\n[crypto]\niv=00112233445566778899aabbccddeeXX\n",
         "crypto/iv"},
        {"empty IV", "[portal]\nport=4999\n[crypto]\niv=\n", "crypto/iv"},
        {"prefix of 7 hex digits", "[portal]\nport=4999\n[crypto]\nloginKeyPrefix=5e1d7a3\n", "loginKeyPrefix"},
        {"prefix of 9 hex digits", "[portal]\nport=4999\n[crypto]\nloginKeyPrefix=5e1d7a3c0\n", "loginKeyPrefix"},
        {"prefix not hex", "[portal]\nport=4999\n[crypto]\nloginKeyPrefix=5e1d7a3g\n", "loginKeyPrefix"},
        {"an alphabet of 3 symbols", "[invite]\nalphabet=8KX\n", "invite/alphabet must be 32 different characters"},
        {"an alphabet of 33 symbols", "[invite]\nalphabet=8KXM2QWD5RTZ3YHN6PFV7JCG9BSLA4UE0\n", "invite/alphabet"},
        {"an alphabet of one symbol 32 times", "[invite]\nalphabet=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n",
         "invite/alphabet"},
        {"a line that is neither key nor section", "[portal]\nhost[porta\x95]\nport=80\n", "not a settings file"},
        {"a port past 65535", "[portal]\nport=99999\n", "portal/port must be a port number from 1 to 65535"},
        {"port 0", "[portal]\nport=4999\n[push]\nport=0\n", "push/port must be a port number from 1 to 65535"},
        {"a port with a letter", "[portal]\nport=45S5\n", "portal/port must be a port number"},
        {"an empty port", "[portal]\nport=\n", "portal/port must be a port number"},
        {"a negative port", "[push]\nport=-1\n", "push/port must be a port number"},
        {"a web host with a port past 65535", "[store]\nlookupHost=http://127.0.0.1:455555\n",
         "store/lookupHost must be an http or https address: the port is not a number from 1 to 65535"},
        {"a web host that is not http", "[web]\nhost=ftp://127.0.0.1\n", "web/host must be an http or https address"},
        {"a web host without its scheme", "[search]\nbaiduHost=127.0.0.1:4555\n",
         "search/baiduHost must be an http or https address"},
        {"an identity host with a port past 65535", "[browser]\nidentityHosts=\"127.0.0.1:4555,127.0.0.1:45555x\"\n",
         "browser/identityHosts must list hosts"},
        {"a portal scheme that is not http", "[portal]\nscheme=htp\n",
         "portal/scheme, portal/host, portal/port and portal/path make no usable address: not an http or https"},
        {"a portal host with a space", "[portal]\nhost=portal example\n", "make no usable address"},
        {"a push host left empty", "[push]\nhost=\n",
         "push/host, push/port and push/path make no usable address: an address without a host"},
    };
    for (const auto &c : cases) {
        // Every case starts from the defaults, so the checks below see only what this file could
        // change.
        s.reset();
        const QString file = writeConf(box.root() + "/bad.conf", c.content);
        QString why;
        // load returns false and puts the reason into why.
        EXPECT_FALSE(s.load(file, &why)) << c.what;
        EXPECT_TRUE(why.contains(QLatin1String(c.why))) << c.what << ": " << why.toStdString();
        // The reason must not echo the rejected value; the substrings checked come from the bad IV
        // cases.
        EXPECT_FALSE(why.contains("1234567890") || why.contains("aabbcc")) << "the value is not repeated";
        // Nothing of a refused file is taken.
        EXPECT_EQ(s.value("portal/port"), "4555") << c.what;
        EXPECT_EQ(s.aesIv(), QByteArray("Yz7tIdE0wAvE2q1c")) << c.what;
        EXPECT_EQ(s.inviteAlphabet(), "8KXM2QWD5RTZ3YHN6PFV7JCG9BSLA4UE") << c.what;
        // A refused file is not recorded as the loaded one.
        EXPECT_TRUE(s.loadedFile().isEmpty()) << c.what;
        // Read again unchanged, it is refused again.
        EXPECT_FALSE(s.load(file)) << c.what << ", second reading";
        EXPECT_EQ(s.value("portal/port"), "4555") << c.what << ", second reading";
    }
}

TEST(Settings, TheIvIsSixteenBytesOrThirtyTwoHexDigits)
{
    test::TempSandbox box;
    auto &s = Settings::instance();
    const struct
    {
        const char *text;
        QByteArray iv;
    } cases[] = {
        {"Yz7tIdE0wAvE2q1c", "Yz7tIdE0wAvE2q1c"},
        {"00112233445566778899aabbccddeeff", QByteArray::fromHex("00112233445566778899aabbccddeeff")},
        {"FFFEFDFC80818283A0B0C0D0E0F00102", QByteArray::fromHex("fffefdfc80818283a0b0c0d0e0f00102")},
        {"潮汐ab12345678", QStringLiteral("潮汐ab12345678").toUtf8()},
    };
    // Both forms are accepted: 16 raw bytes, or 32 hex digits in either case decoded to 16 bytes.
    // The third case uses upper-case hex.
    for (const auto &c : cases) {
        s.reset();
        const QString file = writeConf(box.root() + "/iv.conf", QByteArray("[crypto]\niv=") + c.text + "\n");
        QString why;
        ASSERT_TRUE(s.load(file, &why)) << c.text << ": " << why.toStdString();
        EXPECT_EQ(s.aesIv(), c.iv) << c.text;
        // Bytes are counted, not characters. "潮汐ab12345678" has 2 characters of 3 UTF-8 bytes each
        // plus 10 ASCII bytes, 6 + 10 = 16. The refused "潮汐12345678901234" is 16 characters but 20
        // bytes.
        EXPECT_EQ(s.aesIv().size(), 16);
    }
    // A value set by hand in a wrong form gives no IV rather than a padded one.
    s.set("crypto/iv", "short");
    EXPECT_TRUE(s.aesIv().isEmpty());
    // The built-in defaults are valid settings themselves.
    for (const auto &[key, value] : Settings::defaults())
        EXPECT_EQ(Settings::checkValue(key, value), QString()) << key.toStdString();
}

namespace {
// The test body reaches the inherited writes member to arm and disarm failures.
class UserDefaultsWrite : public test::EveryWriteFailure
{
};
} // namespace

TEST_P(UserDefaultsWrite, AFailedWriteKeepsTheFileAndReportsIt)
{
    // Runs one setInteger and reports whether its Done callback signalled success.
    const auto setNow = [](int value) {
        return test::written(
            [value](DiskWriter::Done done) { UserDefaults::setInteger(value, "data_base_version", done); });
    };
    ASSERT_TRUE(setNow(2));
    // The file's bytes after a good write, to compare with those after the failed one.
    const QByteArray before = readWholeFile(Sandbox::userDefaultsFile());
    writes->arm();
    test::LogCapture log;
    // With writes armed, the write is reported as failed.
    EXPECT_FALSE(setNow(3));
    // The failed write must leave the file on disk exactly as it was.
    EXPECT_EQ(readWholeFile(Sandbox::userDefaultsFile()), before);
    // The stored value also stays at 2.
    EXPECT_EQ(UserDefaults::integerForKey("data_base_version"), 2);
    // The failure is logged as exactly one warning.
    EXPECT_EQ(log.warnings().size(), 1) << log.all().join(u'\n').toStdString();
    writes->disarm();
    // After disarming, the same write succeeds, so a failure leaves nothing behind that blocks
    // later writes.
    EXPECT_TRUE(setNow(3));
    EXPECT_EQ(UserDefaults::integerForKey("data_base_version"), 3);
}

TIDE_EVERY_WRITE_FAILURE(UserDefaultsWrite);
