#include "TestSupport.h"
#include "WriteFailures.h"

#include "platform/disk/CredentialStore.h"
#include "platform/disk/FileUtil.h"
#include "platform/disk/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using tide::CredentialStore;
using tide::test::written;

namespace {

// Stores the item and waits for its file: whether it was written.
bool storeNow(const QString &name, const QByteArray &value)
{
    return written([&](tide::DiskWriter::Done done) { CredentialStore::store(name, value, done); });
}

bool storeTextNow(const QString &name, const QString &value)
{
    return storeNow(name, value.toUtf8());
}

bool removeNow(const QString &name)
{
    return written([&](tide::DiskWriter::Done done) { CredentialStore::remove(name, done); });
}

} // namespace

TEST(CredentialStore, StoreFindReplaceDelete)
{
    tide::test::TempSandbox sandbox;
    EXPECT_FALSE(CredentialStore::find("com.brevond.app.imes").has_value());

    EXPECT_TRUE(storeTextNow("com.brevond.app.imes", "460001234567890"));
    EXPECT_EQ(CredentialStore::findText("com.brevond.app.imes"), std::optional<QString>("460001234567890"));

    // Items are independent and an empty value is a value.
    EXPECT_TRUE(storeNow("com.brevond.app.rember", QByteArray()));
    EXPECT_EQ(CredentialStore::find("com.brevond.app.rember"), std::optional<QByteArray>(QByteArray()));

    EXPECT_TRUE(storeTextNow("com.brevond.app.imes", "潮汐"));
    EXPECT_EQ(CredentialStore::findText("com.brevond.app.imes"), std::optional<QString>("潮汐"));

    // Binary values come back byte for byte.
    const QByteArray bytes("\x00\xff\r\n\x01", 5);
    EXPECT_TRUE(storeNow("raw", bytes));
    EXPECT_EQ(CredentialStore::find("raw"), std::optional<QByteArray>(bytes));

    EXPECT_TRUE(removeNow("com.brevond.app.imes"));
    EXPECT_FALSE(CredentialStore::contains("com.brevond.app.imes"));
    EXPECT_TRUE(CredentialStore::contains("com.brevond.app.rember"));
    EXPECT_TRUE(removeNow("never.stored"));
}

TEST(CredentialStore, ItemsArePrivateFilesInTheKeychainFolder)
{
    tide::test::TempSandbox sandbox;
    ASSERT_TRUE(storeTextNow("backKey", "0123456789abcdef"));
    const QFileInfo item(CredentialStore::itemPath("backKey"));
    EXPECT_TRUE(item.isFile());
    EXPECT_EQ(item.absolutePath(), QDir(sandbox.keychainDir()).absolutePath());
    EXPECT_TRUE(item.permissions().testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                        | QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    EXPECT_EQ(item.permissions() & others, 0);
    // Only the item is there: no temporary file is left behind.
    EXPECT_EQ(QDir(sandbox.keychainDir()).entryList(QDir::Files | QDir::Hidden), QStringList{item.fileName()});
}

TEST(CredentialStore, ItemsOutliveAReinstall)
{
    tide::test::TempSandbox sandbox;
    ASSERT_TRUE(storeTextNow("com.brevond.app.idfa", "A1B2"));
    sandbox.wipeData();
    EXPECT_EQ(CredentialStore::findText("com.brevond.app.idfa"), std::optional<QString>("A1B2"));
}

TEST(CredentialStore, NamesCannotLeaveTheFolder)
{
    tide::test::TempSandbox sandbox;
    const QString names[] = {
        "../escape", "../../etc/passwd", "/absolute", "a/b", ".", "..", "", ".hidden", "a\\b", "%41", "A",
        "名字", QString(300, u'n'), QString(300, u'n') + "x", "with space", "tab\there",
    };
    const QString folder = QDir(sandbox.keychainDir()).absolutePath();
    QSet<QString> files;
    for (const QString &name : names) {
        const QFileInfo item(CredentialStore::itemPath(name));
        EXPECT_EQ(item.absolutePath(), folder) << name.toStdString();
        EXPECT_FALSE(item.fileName().startsWith(u'.')) << name.toStdString();
        EXPECT_LE(item.fileName().toUtf8().size(), 255) << name.toStdString();
        EXPECT_FALSE(files.contains(item.fileName())) << "two names share a file: " << name.toStdString();
        files.insert(item.fileName());
        ASSERT_TRUE(storeTextNow(name, "v:" + name)) << name.toStdString();
    }
    // Each name finds its own value, and nothing was written outside.
    for (const QString &name : names)
        EXPECT_EQ(CredentialStore::findText(name), std::optional<QString>("v:" + name)) << name.toStdString();
    EXPECT_EQ(QDir(sandbox.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"data", "keychain"}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(std::size(names)));
    // Names that differ only in letter case stay apart.
    EXPECT_NE(CredentialStore::fileNameFor("backkey"), CredentialStore::fileNameFor("backKey"));
    EXPECT_EQ(CredentialStore::fileNameFor("com.brevond.app.usename"), "com%2Ebrevond%2Eapp%2Eusename.item");
}

TEST(CredentialStore, FailuresAreSilent)
{
    tide::test::TempSandbox sandbox;
    // Something that is not an item where the item would go: the store fails
    // and the find answers none, without a crash.
    ASSERT_TRUE(QDir().mkpath(CredentialStore::itemPath("blocked")));
    EXPECT_FALSE(storeTextNow("blocked", "v"));
    EXPECT_FALSE(CredentialStore::findText("blocked").has_value());

    // A keychain folder that cannot be a folder: nothing is stored, nothing
    // found, and items elsewhere are not touched.
    ASSERT_TRUE(storeTextNow("kept", "old"));
    const QString keychain = sandbox.keychainDir();
    ASSERT_TRUE(QDir(keychain).removeRecursively());
    QFile file(keychain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(storeTextNow("kept", "new"));
    EXPECT_FALSE(CredentialStore::findText("kept").has_value());
    EXPECT_TRUE(QFileInfo(keychain).isFile());
}

namespace {
class CredentialWrite : public tide::test::EveryWriteFailure
{
};
} // namespace

TEST_P(CredentialWrite, AReplacementThatFailsLeavesNoOlderCopy)
{
    ASSERT_TRUE(storeTextNow("backKey", "old-session-key"));
    ASSERT_TRUE(storeTextNow("com.brevond.app.imes", "460001234567890"));

    writes->arm();
    tide::test::LogCapture log;
    EXPECT_FALSE(storeTextNow("backKey", "new-session-key"));
    EXPECT_FALSE(CredentialStore::find("backKey").has_value()) << "the stale value is gone";
    EXPECT_FALSE(QFile::exists(CredentialStore::itemPath("backKey")));
    ASSERT_EQ(log.warnings().size(), 1) << log.all().join(u'\n').toStdString();
    EXPECT_TRUE(log.warnings().first().contains("no older copy is left")) << log.all().join(u'\n').toStdString();
    EXPECT_FALSE(log.all().join(u'\n').contains("session-key")) << "no secret in the log";
    // Other items are not touched.
    EXPECT_EQ(CredentialStore::findText("com.brevond.app.imes"), std::optional<QString>("460001234567890"));

    writes->disarm();
    ASSERT_TRUE(storeTextNow("backKey", "new-session-key"));
    EXPECT_EQ(CredentialStore::findText("backKey"), std::optional<QString>("new-session-key"));
}

// The silent re-login stores the SIM identity the portal gives again, the
// same as the one kept: on a disk that takes no write, the item stays.
TEST_P(CredentialWrite, AValueTheItemHoldsAlreadyIsNotWrittenAgainAndStays)
{
    ASSERT_TRUE(storeTextNow("com.brevond.app.imes", "460001234567890"));
    writes->arm();
    EXPECT_TRUE(storeTextNow("com.brevond.app.imes", "460001234567890")) << "held already";
    writes->disarm();
    EXPECT_EQ(tide::readWholeFile(CredentialStore::itemPath("com.brevond.app.imes")), "460001234567890");
    EXPECT_EQ(CredentialStore::findText("com.brevond.app.imes"), std::optional<QString>("460001234567890"));

    // After a change still on its way to the disk, the value is written
    // again: the item ends with it, not with the change.
    {
        tide::test::HeldWriter held;
        CredentialStore::storeText("com.brevond.app.imes", "460009999999999");
        CredentialStore::storeText("com.brevond.app.imes", "460001234567890");
    }
    tide::DiskWriter::flush();
    EXPECT_EQ(tide::readWholeFile(CredentialStore::itemPath("com.brevond.app.imes")), "460001234567890");
}

// A session the portal has just opened goes on for the run when its item's
// file is not written: it is found until the program ends (and the older
// copy is not), where other items that fail are gone (above); a later
// change that reaches the disk takes its place, and a removal forgets it.
TEST_P(CredentialWrite, AnItemTheRunGoesOnWithIsFoundForTheRunThoughNotWritten)
{
    CredentialStore::goOnForTheRunWhenNotWritten({"runSessionKey"});
    ASSERT_TRUE(storeTextNow("runSessionKey", "old-session-key"));

    writes->arm();
    EXPECT_FALSE(storeTextNow("runSessionKey", "new-session-key"));
    EXPECT_EQ(CredentialStore::findText("runSessionKey"), std::optional<QString>("new-session-key"));
    EXPECT_FALSE(CredentialStore::isWaitingForDisk("runSessionKey"));
    EXPECT_NE(tide::readWholeFile(CredentialStore::itemPath("runSessionKey")), "new-session-key");
    writes->disarm();

    ASSERT_TRUE(storeTextNow("runSessionKey", "newer-session-key"));
    EXPECT_EQ(tide::readWholeFile(CredentialStore::itemPath("runSessionKey")), "newer-session-key");
    EXPECT_EQ(CredentialStore::findText("runSessionKey"), std::optional<QString>("newer-session-key"));
    writes->arm();
    EXPECT_FALSE(storeTextNow("runSessionKey", "newest-session-key"));
    writes->disarm();
    EXPECT_TRUE(removeNow("runSessionKey"));
    EXPECT_FALSE(CredentialStore::find("runSessionKey").has_value());
}

TIDE_EVERY_WRITE_FAILURE(CredentialWrite);

// The items the run goes on with are those of the keychain folder they were
// named in: in another folder, an item of the same name whose change the
// disk does not take is gone as any other's.
TEST(CredentialStore, AnItemTheRunGoesOnWithIsThatOfItsOwnKeychainFolder)
{
    {
        const tide::test::TempSandbox earlier;
        CredentialStore::goOnForTheRunWhenNotWritten({"anotherFoldersSessionKey"});
    }
    const tide::test::TempSandbox box;
    ASSERT_TRUE(written([](auto done) { CredentialStore::storeText("anotherFoldersSessionKey", "old", done); }));
    tide::setWriteFault([](tide::WriteStep step, const QString &path) {
        return step == tide::WriteStep::Flush && path.contains("anotherFoldersSessionKey") ? ENOSPC : 0;
    });
    EXPECT_FALSE(written([](auto done) { CredentialStore::storeText("anotherFoldersSessionKey", "new", done); }));
    tide::setWriteFault({});
    EXPECT_EQ(CredentialStore::findText("anotherFoldersSessionKey"), std::nullopt);
}
