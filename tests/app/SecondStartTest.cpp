// Two programs on one data folder: the second finds it in use and stops, so
// one database and one push inbox have one writer.
#include "SmallFileSystem.h"
#include "TestSupport.h"

#include "platform/services/PushService.h"

#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace tide;

namespace {

QProcess *startProgram(const test::TempSandbox &box, int quitAfterMs)
{
    auto *tide = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", box.root() + "/no-config");
    tide->setProcessEnvironment(env);
    tide->start(test::binaryDir() + "/tide",
                {"--offscreen", "--quit-after", QString::number(quitAfterMs), "--data-dir", box.dataDir(),
                 "--keychain-dir", box.keychainDir()});
    return tide;
}

quint64 inodeOf(const QString &path)
{
    struct stat file
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &file) == 0 ? quint64(file.st_ino) : 0;
}

} // namespace

TEST(Program, ASecondStartOnTheSameDataFolderStopsAndLeavesTheFirstAlone)
{
    test::TempSandbox box;
    const QString inbox = box.dataDir() + "/Library/Push/inbox.sock";
    std::unique_ptr<QProcess> first(startProgram(box, 600000));
    const auto stopFirst = qScopeGuard([&] {
        first->kill();
        first->waitForFinished(tide::test::scaledMs(20000));
    });
    // The first is up once its push inbox is open.
    ASSERT_TRUE(test::waitFor([&] { return QFileInfo::exists(inbox); }, test::scaledMs(60000)))
        << first->readAllStandardError().data();
    const quint64 firstInbox = inodeOf(inbox);

    std::unique_ptr<QProcess> second(startProgram(box, 0));
    ASSERT_TRUE(second->waitForFinished(tide::test::scaledMs(60000)));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 2);
    const QString said = QString::fromUtf8(second->readAllStandardError());
    EXPECT_TRUE(said.contains("潮汐助手已在运行。")) << said.toStdString();

    // The first still has its inbox, and hears on it.
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(inodeOf(inbox), firstInbox);
    QString error;
    EXPECT_TRUE(PushService::sendToInbox(inbox, {{"aps", QVariantMap{{"alert", "hi"}}}}, &error))
        << error.toStdString();

    // Once the first has ended, however it ended, the folder is free.
    first->kill();
    ASSERT_TRUE(first->waitForFinished(tide::test::scaledMs(20000)));
    std::unique_ptr<QProcess> third(startProgram(box, 0));
    ASSERT_TRUE(third->waitForFinished(tide::test::scaledMs(120000)));
    EXPECT_EQ(third->exitCode(), 0) << third->readAllStandardError().data();
}

// A data or keychain folder the program cannot write (a disk mounted
// read-only, a folder without write permission): the start stops at once
// with a message in the program's language naming the folder, why, and the
// option that names another, as the second start above does, and changes
// nothing there.
TEST(Program, AFolderThatCannotBeWrittenStopsTheStartWithAMessageInChinese)
{
    test::TempSandbox box;
    // A first run makes the folders.
    std::unique_ptr<QProcess> first(startProgram(box, 0));
    ASSERT_TRUE(first->waitForFinished(tide::test::scaledMs(120000)));
    ASSERT_EQ(first->exitCode(), 0) << first->readAllStandardError().data();

    const struct
    {
        const char *folder;
        QString path;
        const char *option;
    } cases[] = {
        {"data", box.dataDir(), "（--data-dir）"},
        {"keychain", box.keychainDir(), "（--keychain-dir）"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        test::SmallFileSystem disk(16 * 1024 * 1024);
        QString readOnly = c.path;
        const auto restore = qScopeGuard([&] { ::chmod(QFile::encodeName(c.path).constData(), 0700); });
        if (disk.mounted()) {
            // Root writes whatever the modes say: a read-only mount then.
            ASSERT_EQ(QProcess::execute("cp", {"-a", c.path, disk.path() + "/folder"}), 0);
            ASSERT_EQ(
                ::mount(nullptr, QFile::encodeName(disk.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
                0)
                << std::strerror(errno);
            readOnly = disk.path() + "/folder";
        } else {
            ASSERT_EQ(::chmod(QFile::encodeName(c.path).constData(), 0500), 0);
        }
        const bool data = c.path == box.dataDir();
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", box.root() + "/no-config");
        second.setProcessEnvironment(env);
        second.start(test::binaryDir() + "/tide",
                     {"--offscreen", "--quit-after", "0", "--data-dir", data ? readOnly : box.dataDir(),
                      "--keychain-dir", data ? box.keychainDir() : readOnly});
        ASSERT_TRUE(second.waitForFinished(tide::test::scaledMs(60000)));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 2);
        const QString said = QString::fromUtf8(second.readAllStandardError());
        EXPECT_TRUE(said.contains(QStringLiteral("潮汐助手无法写入文件夹 ") + readOnly)) << said.toStdString();
        EXPECT_TRUE(said.contains(disk.mounted() ? QStringLiteral("只能读取") : QStringLiteral("没有写入它的权限")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.option))) << said.toStdString();
        if (disk.mounted())
            ::mount(nullptr, QFile::encodeName(disk.path()).constData(), nullptr, MS_REMOUNT, nullptr);
    }
}
