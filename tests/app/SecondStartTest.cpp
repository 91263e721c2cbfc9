// Two programs on one data folder: the second finds it in use and stops, so
// one database and one push inbox have one writer.
#include "TestSupport.h"

#include "platform/PushService.h"

#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <gtest/gtest.h>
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
        first->waitForFinished(20000);
    });
    // The first is up once its push inbox is open.
    ASSERT_TRUE(test::waitFor([&] { return QFileInfo::exists(inbox); }, 60000)) << first->readAllStandardError().data();
    const quint64 firstInbox = inodeOf(inbox);

    std::unique_ptr<QProcess> second(startProgram(box, 0));
    ASSERT_TRUE(second->waitForFinished(60000));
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
    ASSERT_TRUE(first->waitForFinished(20000));
    std::unique_ptr<QProcess> third(startProgram(box, 0));
    ASSERT_TRUE(third->waitForFinished(120000));
    EXPECT_EQ(third->exitCode(), 0) << third->readAllStandardError().data();
}
