#include "BinaryPlist.h"
#include "PlistTools.h"
#include "TestSupport.h"
#include "WriteFailures.h"

#include "platform/disk/CredentialStore.h"
#include "platform/disk/DiskWriter.h"
#include "platform/disk/FileUtil.h"
#include "platform/disk/Sandbox.h"
#include "store/BVAppUtil.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"
#include "store/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <atomic>
#include <barrier>
#include <gtest/gtest.h>
#include <thread>

using tide::Text;
using Store = BVEncryptionKeyStore;

namespace {

const Text none = std::nullopt;

QString plist()
{
    return Store::plistPath();
}

// The list's file, once the writes queued so far have reached it.
void writeRaw(const QByteArray &bytes)
{
    tide::DiskWriter::flush();
    ASSERT_TRUE(tide::writeFileAtomically(plist(), bytes));
}

QByteArray readRaw()
{
    tide::DiskWriter::flush();
    return tide::readWholeFile(plist());
}

// The list written by another program, once the store's own writes are in.
bool writeWithPlistlib(const QByteArray &json, const char *format)
{
    tide::DiskWriter::flush();
    return plisttools::writeWithPlistlib(plist(), json, format);
}

// The written list as plistlib reads it; fails the test when it cannot.
QJsonObject parsedBySecondReader()
{
    tide::DiskWriter::flush();
    const auto doc = plisttools::loadWithPlistlib(plist());
    EXPECT_TRUE(doc.has_value()) << "plistlib could not read " << plist().toStdString() << ":\n"
                                 << readRaw().toStdString();
    if (!doc)
        return {};
    EXPECT_EQ(doc->object().value("format").toString(), "xml");
    return doc->object().value("value").toObject();
}

// The written list as the store's own reader sees it.
QVariantMap parsedByOurReader()
{
    const auto root = tide::PropertyList::parse(readRaw());
    return root ? root->toMap() : QVariantMap{{"<unreadable>", true}};
}

class KeyStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (plisttools::python().isEmpty())
            GTEST_SKIP() << "python3 is needed to read the lists back independently";
    }
    tide::test::TempSandbox sandbox;
};

} // namespace

TEST_F(KeyStore, LivesInTheCachesFolder)
{
    EXPECT_EQ(BVAppUtil::getCachesPath(), tide::Sandbox::cachesDir() + "/");
    EXPECT_EQ(plist(), tide::Sandbox::cachesDir() + "/demo.plist");
    EXPECT_TRUE(QFileInfo(BVAppUtil::getCachesPath()).isDir());
}

TEST_F(KeyStore, FreshInstallAnswersNoneAndFirstStoreCreatesTheFile)
{
    for (const QString &key : tide::keys::all())
        EXPECT_EQ(Store::encrytionKeyStoreFindWith(key), none) << key.toStdString();
    EXPECT_FALSE(QFileInfo::exists(plist()));

    Store::storeKeyForeEncryption("13800138000", tide::keys::userKey);
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("userKey"), Text("13800138000"));
    EXPECT_EQ(parsedBySecondReader(), (QJsonObject{{"userKey", "13800138000"}}));

    const QFileInfo file(plist());
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                        | QFileDevice::WriteOther;
    EXPECT_EQ(file.permissions() & others, 0);
    // Written in one piece: no temporary file stays beside it.
    EXPECT_EQ(QDir(tide::Sandbox::cachesDir()).entryList(QDir::Files | QDir::Hidden), QStringList{"demo.plist"});
}

TEST_F(KeyStore, EmptyTextIsPresent)
{
    Store::storeKeyForeEncryption("1", "signstus");
    Store::storeKeyForeEncryption("", "signstus");
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("signstus"), Text(""));
    Store::storeKeyForeEncryption(QString(), "isUploadToken"); // a null QString is a present ""
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("isUploadToken"), Text(""));
    EXPECT_EQ(parsedBySecondReader(), (QJsonObject{{"signstus", ""}, {"isUploadToken", ""}}));
}

TEST_F(KeyStore, AbsentValueOrKeyIsANoOp)
{
    Store::storeKeyForeEncryption("100.50", "pageAllUse");
    const QByteArray before = readRaw();

    Store::storeKeyForeEncryption(none, "pageAllUse");
    Store::storeKeyForeEncryption("x", none);
    Store::storeKeyForeEncryption(none, none);
    Store::deleteValueForKey(none);
    EXPECT_EQ(readRaw(), before);
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("pageAllUse"), Text("100.50"));
    EXPECT_EQ(Store::encrytionKeyStoreFindWith(none), none);

    // Secrets follow the same rule.
    Store::storeKeyForeEncryption("k1", "backKey");
    Store::storeKeyForeEncryption(none, "backKey");
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("backKey"), Text("k1"));
}

TEST_F(KeyStore, OtherEntriesSurviveAStore)
{
    Store::storeKeyForeEncryption("13800138000", "userKey");
    Store::storeKeyForeEncryption("1", "realTimes");
    Store::storeKeyForeEncryption("20", "useFlowNow");
    Store::storeKeyForeEncryption("0", "realTimes");
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("realTimes"), Text("0"));
    EXPECT_EQ(parsedBySecondReader(),
              (QJsonObject{{"userKey", "13800138000"}, {"realTimes", "0"}, {"useFlowNow", "20"}}));

    // Entries of other kinds that an older list holds are written back as they
    // were.
    const QJsonObject older{{"userKey", "13800138000"},
                            {"count", 42},
                            {"ratio", 0.5},
                            {"flag", true},
                            {"blob", "b64:AAEC/w=="},
                            {"when", "date:2026-03-01T08:00:00Z"},
                            {"list", QJsonArray{"a", 1}},
                            {"nested", QJsonObject{{"k", "v"}}}};
    ASSERT_TRUE(writeWithPlistlib(QJsonDocument(older).toJson(), "binary"));
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("count"), Text("42"));
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("ratio"), Text("0.5"));
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("flag"), Text("1"));
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("nested"), none);
    Store::storeKeyForeEncryption("0", "signNum");
    QJsonObject expected = older;
    expected.insert("signNum", "0");
    EXPECT_EQ(parsedBySecondReader(), expected);
}

TEST_F(KeyStore, SeveralValuesGoToTheListInOneWrite)
{
    Store::storeKeyForeEncryption("13800138000", "userKey");
    int listWrites = 0;
    tide::setWriteFault([&](tide::WriteStep step, const QString &path) {
        if (step == tide::WriteStep::Open && path == plist())
            ++listWrites;
        return 0;
    });
    Store::storeKeysForeEncryption({{"2026-12-14 10:00:00", "time"},
                                    {"boot-1", "systemtime"},
                                    {"secret-1", "backKey"},
                                    {"13800138000", "userKey"}});
    tide::DiskWriter::flush();
    EXPECT_EQ(listWrites, 1);
    // Values the list holds already are not written again.
    Store::storeKeysForeEncryption({{"boot-1", "systemtime"}, {"13800138000", "userKey"}});
    tide::setWriteFault({});
    EXPECT_EQ(listWrites, 1);
    EXPECT_EQ(parsedBySecondReader(),
              (QJsonObject{{"userKey", "13800138000"}, {"time", "2026-12-14 10:00:00"}, {"systemtime", "boot-1"}}));
    // The secret went to the credential store, as one store alone sends it.
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("backKey"), Text("secret-1"));
    EXPECT_EQ(tide::CredentialStore::findText("backKey"), std::optional<QString>("secret-1"));
}

TEST_F(KeyStore, MissingOrCorruptListReadsAsAbsent)
{
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty file", QByteArray()},
        {"text", "just some words"},
        {"truncated XML",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n\t<key>userKey</key>\n\t<str"},
        {"root is a list", "<plist version=\"1.0\"><array><string>userKey</string></array></plist>"},
        {"root is a text", "<plist version=\"1.0\"><string>userKey</string></plist>"},
        {"key without value", "<plist version=\"1.0\"><dict><key>userKey</key></dict></plist>"},
        {"unknown element", "<plist version=\"1.0\"><dict><key>userKey</key><name>x</name></dict></plist>"},
        {"torn binary", QByteArray("bplist00\xd1\x01\x02", 11)},
        {"zeros", QByteArray(4096, '\0')},
        {"unbalanced text list", "{ userKey = 1380013800"},
    };
    for (const auto &c : cases) {
        writeRaw(c.bytes);
        EXPECT_EQ(Store::encrytionKeyStoreFindWith("userKey"), none) << c.what;
        Store::deleteValueForKey("userKey");
        EXPECT_EQ(readRaw(), c.bytes) << c.what << ": a delete leaves an unreadable list as it is";
        Store::storeKeyForeEncryption("1", "isFirstInstall");
        EXPECT_EQ(parsedByOurReader(), (QVariantMap{{"isFirstInstall", QString("1")}})) << c.what;
        // What could not be read is kept aside, not lost.
        EXPECT_EQ(tide::readWholeFile(plist() + ".damaged"), c.bytes) << c.what;
    }
    EXPECT_EQ(parsedBySecondReader(), (QJsonObject{{"isFirstInstall", "1"}}));

    // A list that is not a file at all.
    QFile::remove(plist());
    ASSERT_TRUE(QDir().mkdir(plist()));
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("userKey"), none);
    Store::storeKeyForeEncryption("1", "isFirstInstall"); // silently not stored
    // Dropped once the writer has found that it cannot write.
    tide::DiskWriter::flush();
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("isFirstInstall"), none);
}

TEST_F(KeyStore, NoCacheStandsBetween)
{
    Store::storeKeyForeEncryption("a", "time");
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("time"), Text("a"));
    // A change made to the file by anyone is what the next find answers.
    ASSERT_TRUE(writeWithPlistlib(R"({"time": "b"})", "xml"));
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("time"), Text("b"));
    QFile::remove(plist());
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("time"), none);
}

TEST_F(KeyStore, DeleteRemovesOnlyItsEntry)
{
    Store::storeKeyForeEncryption("1", "signstus");
    Store::storeKeyForeEncryption("3", "signNum");
    Store::deleteValueForKey("signstus");
    Store::deleteValueForKey("neverStored");
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("signstus"), none);
    EXPECT_EQ(parsedBySecondReader(), (QJsonObject{{"signNum", "3"}}));
}

TEST_F(KeyStore, SecretsStayOutOfTheList)
{
    Store::storeKeyForeEncryption("13800138000", "userKey");
    const struct {
        const char *key;
        const char *value;
    } secrets[] = {{"backKey", "SeSsIoNkEy012345"}, {"loginKey", "5e1d7a3cAABBCCDD"}, {"imisKey", "460001234567890"}};
    for (const auto &s : secrets) {
        Store::storeKeyForeEncryption(s.value, s.key);
        EXPECT_EQ(Store::encrytionKeyStoreFindWith(s.key), Text(s.value)) << s.key;
        EXPECT_EQ(tide::CredentialStore::findText(s.key), std::optional<QString>(s.value)) << s.key;
        EXPECT_TRUE(Store::isCredentialKey(s.key));
    }
    // Other writes do not bring them into the list.
    Store::storeKeyForeEncryption("1", "loginState");
    EXPECT_EQ(parsedBySecondReader(), (QJsonObject{{"userKey", "13800138000"}, {"loginState", "1"}}));
    const QByteArray raw = readRaw();
    for (const auto &s : secrets) {
        EXPECT_FALSE(raw.contains(s.key)) << s.key;
        EXPECT_FALSE(raw.contains(s.value)) << s.key;
    }
    EXPECT_FALSE(Store::isCredentialKey("userKey"));

    // The credential store outlives a reinstall; the list does not.
    sandbox.wipeData();
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("userKey"), none);
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("backKey"), Text("SeSsIoNkEy012345"));

    Store::deleteValueForKey("backKey");
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("backKey"), none);
    EXPECT_FALSE(tide::CredentialStore::contains("backKey"));
}

TEST_F(KeyStore, OlderListStillYieldsItsSecrets)
{
    for (const char *format : {"xml", "binary"}) {
        tide::CredentialStore::remove("backKey");
        tide::CredentialStore::remove("loginKey");
        tide::CredentialStore::remove("imisKey");
        const QJsonObject older{{"backKey", "OLDSESSIONKEY000"},
                                {"loginKey", "OLDLOGINKEY00000"},
                                {"imisKey", "460000000000001"},
                                {"userKey", "13900000000"}};
        ASSERT_TRUE(writeWithPlistlib(QJsonDocument(older).toJson(), format));
        EXPECT_EQ(Store::encrytionKeyStoreFindWith("backKey"), Text("OLDSESSIONKEY000")) << format;
        EXPECT_EQ(Store::encrytionKeyStoreFindWith("loginKey"), Text("OLDLOGINKEY00000")) << format;
        EXPECT_EQ(Store::encrytionKeyStoreFindWith("imisKey"), Text("460000000000001")) << format;

        // Storing one moves it out of the list; the others stay readable there.
        Store::storeKeyForeEncryption("NEWSESSIONKEY111", "backKey");
        EXPECT_EQ(Store::encrytionKeyStoreFindWith("backKey"), Text("NEWSESSIONKEY111")) << format;
        EXPECT_EQ(parsedBySecondReader(), (QJsonObject{{"loginKey", "OLDLOGINKEY00000"},
                                                       {"imisKey", "460000000000001"},
                                                       {"userKey", "13900000000"}}))
            << format;
        // The credential store wins over a list entry of the same name.
        EXPECT_EQ(Store::encrytionKeyStoreFindWith("loginKey"), Text("OLDLOGINKEY00000"));
        tide::CredentialStore::storeText("loginKey", "NEWLOGINKEY11111");
        EXPECT_EQ(Store::encrytionKeyStoreFindWith("loginKey"), Text("NEWLOGINKEY11111")) << format;
    }
}

TEST_F(KeyStore, WrittenListIsAValidXmlPropertyList)
{
    const struct {
        const char *key;
        QString value;
        QString readBack; // what an XML reader gets back
    } cases[] = {
        {"finallyTimes", "2026-03-01 08:00:00", "2026-03-01 08:00:00"},
        {"locationProvince", "省内", "省内"},
        {"markup", "<dict>&amp; \"quoted\" 'single' </dict>", "<dict>&amp; \"quoted\" 'single' </dict>"},
        {"lines", "a\r\nb\tc\n", "a\r\nb\tc\n"},
        {"blanks", "  ", "  "},
        {"emoji", QStringLiteral("\U0001F30A"), QStringLiteral("\U0001F30A")},
        {"cdata", "]]>", "]]>"},
        {"controls", QString("a") + QChar(0x01) + "b" + QChar(0x1b) + "c" + QChar(0xffff), "abc"},
        {"lone surrogate", QString("x") + QChar(0xd800) + "y", "xy"},
        {"金额", "100.00元", "100.00元"},
        {"", "empty key", "empty key"},
    };
    QJsonObject expected;
    for (const auto &c : cases) {
        Store::storeKeyForeEncryption(c.value, QString::fromUtf8(c.key));
        expected.insert(QString::fromUtf8(c.key), c.readBack);
    }
    EXPECT_EQ(parsedBySecondReader(), expected);
    // The store's own reader gets back every value as it was stored, also the
    // characters XML cannot hold.
    for (const auto &c : cases)
        EXPECT_EQ(Store::encrytionKeyStoreFindWith(QString::fromUtf8(c.key)), Text(c.value)) << c.key;
}

TEST_F(KeyStore, ReadsEveryListFormatThePhoneReads)
{
    const QJsonObject entries{{"userKey", "13800138000"}, {"signNum", "3"}, {"locationProvince", "省内"}};
    for (const char *format : {"xml", "binary"}) {
        ASSERT_TRUE(writeWithPlistlib(QJsonDocument(entries).toJson(), format));
        EXPECT_EQ(Store::encrytionKeyStoreFindWith("userKey"), Text("13800138000")) << format;
        EXPECT_EQ(Store::encrytionKeyStoreFindWith("locationProvince"), Text("省内")) << format;
    }
    // The older text format.
    writeRaw("// written by hand\n{\n  userKey = 13800138000;\n  \"signNum\" = \"3\";\n"
             "  locationProvince = \"\\U7701\\U5185\";\n}\n");
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("userKey"), Text("13800138000"));
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("signNum"), Text("3"));
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("locationProvince"), Text("省内"));
    // Whatever it read, the store writes XML.
    Store::storeKeyForeEncryption("4", "signNum");
    QJsonObject expected = entries;
    expected.insert("signNum", "4");
    EXPECT_EQ(parsedBySecondReader(), expected);
}

TEST_F(KeyStore, AListWithValuesTheWriterOnceRefusedKeepsEveryEntry)
{
    // A binary list as an older program left it: 39 texts and a date far
    // beyond year 9999. A store reads it, writes it back and the next start
    // reads it again.
    QVariantMap older;
    for (int i = 0; i < 39; ++i)
        older.insert(QStringLiteral("key%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("value %1").arg(i));
    older.insert("farDate", QDateTime(QDate(20000, 1, 1), QTime(0, 0), Qt::UTC));
    older.insert("control", QString("a") + QChar(0x01));
    writeRaw(plisttest::BinaryPlist::write(older));

    Store::storeKeyForeEncryption("1", "isFirstInstall");

    const QVariantMap now = parsedByOurReader();
    EXPECT_EQ(now.size(), 42);
    for (int i = 0; i < 39; ++i) {
        const QString key = QStringLiteral("key%1").arg(i, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(Store::encrytionKeyStoreFindWith(key), Text(QStringLiteral("value %1").arg(i))) << key.toStdString();
    }
    EXPECT_EQ(now.value("farDate"), older.value("farDate"));
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("control"), Text(QString("a") + QChar(0x01)));
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("isFirstInstall"), Text("1"));
    EXPECT_FALSE(QFile::exists(plist() + ".damaged"));
}

namespace {

class KeyStoreWrite : public tide::test::EveryWriteFailure
{
};

QByteArray listBytes()
{
    tide::DiskWriter::flush();
    return tide::readWholeFile(Store::plistPath());
}

} // namespace

TEST_P(KeyStoreWrite, AStoreThatCannotBeWrittenKeepsTheListByteForByte)
{
    // About the 2,450 bytes a full disk once emptied.
    for (int i = 0; i < 39; ++i)
        Store::storeKeyForeEncryption(QStringLiteral("value-%1 of the list").arg(i), QStringLiteral("key%1").arg(i));
    Store::storeKeyForeEncryption("1", "HasShowIntroduceView");
    const QByteArray before = listBytes();
    ASSERT_GT(before.size(), 2000);

    writes->arm();
    tide::test::LogCapture log;
    // Each store on its own: queued together they would go to the disk as
    // one write.
    Store::storeKeyForeEncryption("13800138000", "userKey");
    tide::DiskWriter::flush();
    Store::storeKeyForeEncryption("0", "HasShowIntroduceView");
    tide::DiskWriter::flush();
    Store::deleteValueForKey("key0");
    tide::DiskWriter::flush();

    EXPECT_EQ(listBytes(), before);
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("HasShowIntroduceView"), Text("1"));
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("key0"), Text("value-0 of the list"));
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("userKey"), none);
    ASSERT_EQ(log.warnings().size(), 3) << "one line per failed store:\n" << log.all().join(u'\n').toStdString();
    for (const QString &line : log.warnings()) {
        EXPECT_TRUE(line.contains(": key store: the list was not written")) << line.toStdString();
        EXPECT_FALSE(line.contains("13800138000") || line.contains("userKey") || line.contains("value-"))
            << "no key or value in the log: " << line.toStdString();
    }
    EXPECT_EQ(QDir(QFileInfo(plist()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"demo.plist"})
        << "no temporary file is left behind";

    writes->disarm();
    Store::storeKeyForeEncryption("13800138000", "userKey");
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("userKey"), Text("13800138000"));
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("key39"), none);
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("key38"), Text("value-38 of the list"));
}

TEST_P(KeyStoreWrite, ASessionKeyThatCannotBeKeptLeavesNoOlderOne)
{
    Store::storeKeyForeEncryption("OLDSESSIONKEY000", "backKey");
    Store::storeKeyForeEncryption("13800138000", "userKey");
    ASSERT_EQ(Store::encrytionKeyStoreFindWith("backKey"), Text("OLDSESSIONKEY000"));

    writes->arm();
    tide::test::LogCapture log;
    Store::storeKeyForeEncryption("NEWSESSIONKEY111", "backKey");
    tide::DiskWriter::flush();
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("backKey"), none);
    EXPECT_FALSE(log.all().join(u'\n').contains("SESSIONKEY")) << log.all().join(u'\n').toStdString();
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("userKey"), Text("13800138000"));

    writes->disarm();
    Store::storeKeyForeEncryption("NEWSESSIONKEY111", "backKey");
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("backKey"), Text("NEWSESSIONKEY111"));
}

TIDE_EVERY_WRITE_FAILURE(KeyStoreWrite);

TEST_F(KeyStore, ASecretThatCannotBeKeptIsNotFoundInAnOlderList)
{
    // An older list still holds the session key; the credential item cannot
    // be written, the list can.
    writeRaw(tide::PropertyList::toXml(QVariantMap{{"backKey", QString("OLDSESSIONKEY000")}, {"userKey", QString("139")}}));
    tide::setWriteFault([](tide::WriteStep step, const QString &path) {
        return step == tide::WriteStep::Write && path.endsWith(".item") ? ENOSPC : 0;
    });
    Store::storeKeyForeEncryption("NEWSESSIONKEY111", "backKey");
    tide::setWriteFault({});
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("backKey"), none);
    EXPECT_EQ(parsedByOurReader(), (QVariantMap{{"userKey", QString("139")}}));
}

// The keys the run goes on with are those of the list they were named for:
// in another data folder, a change of the same key that the disk does not
// take is dropped as any other, and the list's value is found again.
TEST(KeyStoreForTheRun, AKeyTheRunGoesOnWithIsThatOfItsOwnList)
{
    {
        const tide::test::TempSandbox earlier;
        Store::goOnForTheRunWhenNotWritten({tide::keys::realTimes});
    }
    const tide::test::TempSandbox box;
    Store::store(Text("7"), tide::keys::realTimes);
    tide::DiskWriter::flush();
    tide::setWriteFault([](tide::WriteStep step, const QString &path) {
        return step == tide::WriteStep::Flush && path == plist() ? ENOSPC : 0;
    });
    Store::store(Text("9"), tide::keys::realTimes);
    tide::setWriteFault({});
    EXPECT_EQ(Store::stored(tide::keys::realTimes), Text("7"));
}

TEST(KeyStoreKeys, RegistryHoldsEveryKeyOnce)
{
    const QStringList &all = tide::keys::all();
    EXPECT_EQ(all.size(), 54);
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 54);
    for (const QString &secret : tide::keys::credentialKeys())
        EXPECT_TRUE(all.contains(secret)) << secret.toStdString();
    EXPECT_EQ(tide::keys::credentialKeys(), (QStringList{"backKey", "loginKey", "imisKey"}));
    // Spellings that stored files depend on.
    for (const char *key : {"verSionUpddataHongDian", "flowNowCanAllUsePersent", "mianFeiDuanXinYiYing",
                            "searchModesLastUpdadtaTime", "NavCardModellastUpdataTime", "isHasedYaoQing"})
        EXPECT_TRUE(all.contains(key)) << key;
}

TEST_F(KeyStore, TwoThreadsStoringAtOnceLoseNoEntry)
{
    // The start's metering step stores its reading on another thread while
    // the first screen stores its own keys: each change reads, changes and
    // writes the whole list.
    auto storeMany = [](const QString &prefix) {
        for (int i = 0; i < 25; ++i)
            Store::storeKeyForeEncryption(QString::number(i), prefix + QString::number(i));
    };
    std::thread other(storeMany, QStringLiteral("other"));
    storeMany(QStringLiteral("main"));
    other.join();
    for (const char *prefix : {"main", "other"})
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(Store::encrytionKeyStoreFindWith(prefix + QString::number(i)), Text(QString::number(i)))
                << prefix << i;
}

TEST_F(KeyStore, TwoThreadsStoringTheSameKeysAtOnceLeaveAllOfThemFromOneStore)
{
    // A store of several values (a metering reading, say) is one change:
    // another thread's store of the same keys comes wholly before or wholly
    // after it, never between its keys. The main thread stores keys of its
    // own and then the shared ones, the other thread the shared ones alone,
    // both at once: the other's store is noted while the main thread goes
    // through the shared keys. Each round starts from a list on the disk
    // that holds one thread's values, which that thread then needs no write
    // for (unless the other's change has come meanwhile).
    constexpr int kShared = 1024;
    constexpr int kOwn = kShared / 2;
    constexpr int kRounds = 50;
    auto storeAll = [](const QString &value, bool withOwn) {
        QList<std::pair<QString, QString>> all;
        for (int k = 0; withOwn && k < kOwn; ++k)
            all.append({value, QStringLiteral("own%1").arg(k)});
        for (int k = 0; k < kShared; ++k)
            all.append({value, QStringLiteral("key%1").arg(k)});
        Store::storeKeysForeEncryption(all);
    };
    storeAll(QStringLiteral("a"), true);
    tide::DiskWriter::flush();
    std::barrier both(2);
    std::atomic<bool> stop = false;
    std::thread other([&] {
        while (true) {
            both.arrive_and_wait();
            if (stop)
                return;
            storeAll(QStringLiteral("b"), false);
            both.arrive_and_wait();
        }
    });
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        both.arrive_and_wait();
        storeAll(QStringLiteral("a"), true);
        both.arrive_and_wait();
        QSet<QString> found;
        for (int k = 0; k < kShared; ++k)
            found.insert(Store::encrytionKeyStoreFindWith(QStringLiteral("key%1").arg(k)).value_or("-"));
        tide::DiskWriter::flush();
        EXPECT_EQ(found.size(), 1) << "round " << round << ": the keys hold values of both stores";
    }
    stop = true;
    both.arrive_and_wait();
    other.join();
}

TEST_F(KeyStore, WhatIsStoredIsFoundBeforeTheListIsWrittenAndChangesQueuedTogetherAreOneWrite)
{
    Store::storeKeyForeEncryption("13800138000", "userKey");
    Store::storeKeyForeEncryption("1", "signstus");
    const QByteArray before = readRaw();
    int listWrites = 0;
    tide::setWriteFault([&](tide::WriteStep step, const QString &path) {
        if (step == tide::WriteStep::Open && path == plist())
            ++listWrites;
        return 0;
    });
    {
        tide::test::HeldWriter held;
        Store::storeKeyForeEncryption("1", "loginState");
        Store::storeKeyForeEncryption("2026-03-01 08:00:00", "finallyTimes");
        Store::deleteValueForKey("signstus");
        Store::storeKeyForeEncryption("SeSsIoNkEy012345", "backKey");
        EXPECT_EQ(Store::encrytionKeyStoreFindWith("loginState"), Text("1"));
        EXPECT_EQ(Store::encrytionKeyStoreFindWith("finallyTimes"), Text("2026-03-01 08:00:00"));
        EXPECT_EQ(Store::encrytionKeyStoreFindWith("signstus"), none);
        EXPECT_EQ(Store::encrytionKeyStoreFindWith("backKey"), Text("SeSsIoNkEy012345"));
        EXPECT_EQ(Store::encrytionKeyStoreFindWith("userKey"), Text("13800138000"));
        EXPECT_EQ(tide::readWholeFile(plist()), before) << "the list is written on the writer thread";
    }
    tide::setWriteFault({});
    // The three changes of the list went as one write: the secret's item
    // came between them only after the list's changes had been queued.
    EXPECT_EQ(listWrites, 1);
    EXPECT_EQ(parsedBySecondReader(),
              (QJsonObject{{"userKey", "13800138000"}, {"loginState", "1"}, {"finallyTimes", "2026-03-01 08:00:00"}}));
    EXPECT_EQ(tide::CredentialStore::findText("backKey"), std::optional<QString>("SeSsIoNkEy012345"));
}

TEST_F(KeyStore, AListChangedBehindItsBackIsReadAnew)
{
    Store::storeKeyForeEncryption("13800138000", "userKey");
    ASSERT_EQ(Store::encrytionKeyStoreFindWith("userKey"), Text("13800138000"));
    // Another writer (an older copy put back, say) changes the file's bytes.
    QByteArray bytes = readRaw();
    bytes.replace("13800138000", "13900139000");
    writeRaw(bytes);
    EXPECT_EQ(Store::encrytionKeyStoreFindWith("userKey"), Text("13900139000"));
}
