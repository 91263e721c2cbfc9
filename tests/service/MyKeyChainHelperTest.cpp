// Keychain items by service name: saved, loaded, deleted, kept over a
// reinstall, apart from the key store's own secrets.
#include "TestSupport.h"

#include "platform/disk/CredentialStore.h"
#include "platform/disk/DiskWriter.h"
#include "platform/disk/FileUtil.h"
#include "service/MyKeyChainHelper.h"
#include "store/BVEncryptionKeyStore.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>

using tide::Text;

namespace {
const QStringList services = {tide::keychain::usename,           tide::keychain::rember,
                              tide::keychain::imes,              tide::keychain::idfa,
                              tide::keychain::submitDeviceNuber, tide::keychain::submitDeviceVersion};
}

// Each item is the file of its service name in the keychain folder, which
// outlives the program: what an earlier install left there is read, and what
// is saved lands there.
TEST(MyKeyChainHelper, EachItemIsTheFileOfItsServiceName)
{
    // Each test builds a fresh sandbox, which starts with an empty keychain:
    // SaveReplacesLoadAndDelete reads no imes item right after making one.
    tide::test::TempSandbox sandbox;
    // The service names come from the keychain constants, but the file names are written out
    // literally. A change in how names map to files therefore fails here. The last two names have
    // no dot, so they are stored unescaped.
    const struct
    {
        const char *service;
        const char *file; // the service name, "." written "%2E"
    } items[] = {
        {tide::keychain::usename, "com%2Ebrevond%2Eapp%2Eusename.item"},
        {tide::keychain::rember, "com%2Ebrevond%2Eapp%2Erember.item"},
        {tide::keychain::imes, "com%2Ebrevond%2Eapp%2Eimes.item"},
        {tide::keychain::idfa, "com%2Ebrevond%2Eapp%2Eidfa.item"},
        {tide::keychain::submitDeviceNuber, "SUBMITDeviceNuber.item"},
        {tide::keychain::submitDeviceVersion, "SUBMITDeviceVersion.item"},
    };
    // A fresh sandbox may not have the keychain folder yet. The test writes into it directly, so
    // it creates the folder first and stops if that fails.
    const QDir folder(sandbox.keychainDir());
    ASSERT_TRUE(folder.mkpath("."));
    for (const auto &item : items) {
        // One loop body runs for all six items, so each failure is tagged with the file it
        // concerns.
        SCOPED_TRACE(item.file);
        // The file is written with QFile, not through the helper, as an earlier install would have
        // left it. The read below then proves that the helper looks at exactly this path.
        QFile left(folder.filePath(item.file));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        // Non-ASCII text plus the file's own name makes every file's content distinct. Reading the
        // wrong item, or decoding it wrongly, cannot pass.
        left.write(QStringLiteral("留下的 %1").arg(item.file).toUtf8());
        left.close();
        EXPECT_EQ(MyKeyChainHelper::getValueWithService(item.service),
                  Text(QStringLiteral("留下的 %1").arg(item.file)));

        // The file as the writer thread leaves it.
        MyKeyChainHelper::saveValue(QStringLiteral("新的值"), item.service);
        // saveValue hands the write to the writer thread. Without the flush, the file could be
        // read back before the new bytes land.
        tide::DiskWriter::flush();
        ASSERT_TRUE(left.open(QIODevice::ReadOnly));
        // The file holds exactly the UTF-8 bytes of the value, with nothing around them.
        EXPECT_EQ(left.readAll(), QStringLiteral("新的值").toUtf8());
        left.close();
        // Deleting also goes through the writer thread, hence the second flush. The file itself
        // must be gone, not just emptied.
        MyKeyChainHelper::deleteWithService(item.service);
        tide::DiskWriter::flush();
        EXPECT_FALSE(left.exists());
    }
    // Every item was deleted in the loop, so any file still here is a leftover. The message names
    // the files if this fails.
    EXPECT_TRUE(folder.entryList(QDir::Files).isEmpty()) << folder.entryList(QDir::Files).join(' ').toStdString();
}

TEST(MyKeyChainHelper, SaveReplacesLoadAndDelete)
{
    tide::test::TempSandbox sandbox;
    // A missing item reads as no value, which is distinct from an empty text.
    EXPECT_EQ(MyKeyChainHelper::getValueWithService(tide::keychain::imes), std::nullopt);

    MyKeyChainHelper::saveValue(QString("460021571234567"), tide::keychain::imes);
    // The second save replaces the first: only the later value is read back.
    MyKeyChainHelper::saveValue(QString("460029999999999"), tide::keychain::imes);
    EXPECT_EQ(MyKeyChainHelper::getValueWithService(tide::keychain::imes), Text("460029999999999"));

    // An empty text is a value; saving no value leaves no item.
    MyKeyChainHelper::saveValue(QString(""), tide::keychain::rember);
    EXPECT_EQ(MyKeyChainHelper::getValueWithService(tide::keychain::rember), Text(""));
    // Saving no value removes the item. The earlier empty text is gone afterwards, not kept.
    MyKeyChainHelper::saveValue(std::nullopt, tide::keychain::rember);
    EXPECT_EQ(MyKeyChainHelper::getValueWithService(tide::keychain::rember), std::nullopt);

    MyKeyChainHelper::deleteWithService(tide::keychain::imes);
    EXPECT_EQ(MyKeyChainHelper::getValueWithService(tide::keychain::imes), std::nullopt);
    // Deleting an item that is already gone must return normally.
    MyKeyChainHelper::deleteWithService(tide::keychain::imes); // nothing left to delete
}

TEST(MyKeyChainHelper, EachItemIsFoundOnlyUnderItsOwnName)
{
    tide::test::TempSandbox sandbox;
    for (const QString &service : services)
        MyKeyChainHelper::saveValue("值 " + service, service);
    for (const QString &service : services)
        EXPECT_EQ(MyKeyChainHelper::getValueWithService(service), Text("值 " + service));
    // Deleting one item must leave the other five untouched. The literal below spells out the idfa
    // service name in full, so it also pins that constant.
    MyKeyChainHelper::deleteWithService(tide::keychain::usename);
    EXPECT_EQ(MyKeyChainHelper::getValueWithService(tide::keychain::usename), std::nullopt);
    EXPECT_EQ(MyKeyChainHelper::getValueWithService(tide::keychain::idfa), Text("值 com.brevond.app.idfa"));
}

TEST(MyKeyChainHelper, ItemsOutliveAReinstall)
{
    tide::test::TempSandbox sandbox;
    MyKeyChainHelper::saveValue(QString("13957121234"), tide::keychain::usename);
    MyKeyChainHelper::saveValue(QString("6B1E3C9A-1111-2222-3333-9F8E7D6C5B4A"), tide::keychain::idfa);
    // The key store secret holds the same value as the usename item, so the check after the wipe
    // shows which of the two stores survived.
    BVEncryptionKeyStore::storeKeyForeEncryption(QString("13957121234"), QString("userKey"));

    // The wipe clears the app's data as a reinstall does. Afterwards the key store secret is gone
    // while both keychain items remain.
    sandbox.wipeData();

    EXPECT_EQ(BVEncryptionKeyStore::encrytionKeyStoreFindWith(QString("userKey")), std::nullopt);
    EXPECT_EQ(MyKeyChainHelper::getValueWithService(tide::keychain::usename), Text("13957121234"));
    EXPECT_EQ(MyKeyChainHelper::getValueWithService(tide::keychain::idfa),
              Text("6B1E3C9A-1111-2222-3333-9F8E7D6C5B4A"));
}

TEST(MyKeyChainHelper, KeyStoreSecretsAndItemsDoNotMeet)
{
    tide::test::TempSandbox sandbox;
    // The key store keeps "backKey", "loginKey" and "imisKey" in the same
    // credential store; the items keep to their own names.
    BVEncryptionKeyStore::storeKeyForeEncryption(QString("460021571234567"), QString("imisKey"));
    BVEncryptionKeyStore::storeKeyForeEncryption(QString("Kq3vP9xZ2mL7wR4t"), QString("backKey"));
    MyKeyChainHelper::saveValue(QString("460029999999999"), tide::keychain::imes);
    // Deleting all six service names must not reach the key store's entries, even though both live
    // in the credential store.
    for (const QString &service : services)
        MyKeyChainHelper::deleteWithService(service);
    EXPECT_EQ(BVEncryptionKeyStore::encrytionKeyStoreFindWith(QString("imisKey")), Text("460021571234567"));
    EXPECT_EQ(BVEncryptionKeyStore::encrytionKeyStoreFindWith(QString("backKey")), Text("Kq3vP9xZ2mL7wR4t"));
}

TEST(MyKeyChainHelper, AnItemThatCannotBeReadIsNoValue)
{
    tide::test::TempSandbox sandbox;
    // The bytes are stored under the service name straight through the credential store, bypassing
    // the helper. They are not text the helper can read, so it reports no value instead of garbled
    // text.
    tide::CredentialStore::store(tide::keychain::usename, QByteArray("\xff\xfe\x80", 3));
    EXPECT_EQ(MyKeyChainHelper::getValueWithService(tide::keychain::usename), std::nullopt);
}

TEST(MyKeyChainHelper, ASaveThatFailsLeavesNoOlderValue)
{
    tide::test::TempSandbox sandbox;
    // Two items exist before the fault: one that will fail and one that must be left alone.
    MyKeyChainHelper::saveValue(QString("460021571234567"), tide::keychain::imes);
    MyKeyChainHelper::saveValue(QString("1"), tide::keychain::rember);
    // Only the SIM identity's item cannot be written.
    const QString blocked = tide::CredentialStore::fileNameFor(tide::keychain::imes);
    // The hook returns an errno for a given write step and path, and 0 means no fault. Here only
    // the Flush step of the imes file fails, with ENOSPC.
    tide::setWriteFault([&](tide::WriteStep step, const QString &path) {
        return step == tide::WriteStep::Flush && path.endsWith(blocked) ? ENOSPC : 0;
    });
    MyKeyChainHelper::saveValue(QString("460029999999999"), tide::keychain::imes);
    // The hook is cleared before the reads, so they run without any injected fault.
    tide::setWriteFault({});
    // After the failed save, the imes item reads as no value, not as the older value saved first.
    EXPECT_EQ(MyKeyChainHelper::getValueWithService(tide::keychain::imes), std::nullopt);
    // The other item's file was never blocked, so it keeps its value.
    EXPECT_EQ(MyKeyChainHelper::getValueWithService(tide::keychain::rember), Text("1"));
}
