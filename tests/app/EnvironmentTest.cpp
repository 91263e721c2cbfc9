// The program's environment is complete before its first thread starts.
// A change to it (setenv and its kin) frees what another thread's getenv
// may be reading at that moment: after a first start, the font
// configuration is read on another thread while the application object is
// made, and the font library reads the environment there. Every change the
// program makes while it has more than one thread is noted by the sync
// recorder (tests/support/SyncRecorder.cpp), over a first install and
// remembered starts in a crowded environment without TZ, as a desktop
// session starts a program.
#include "ProgramRuns.h"

#include "platform/disk/FileUtil.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace tide;
using namespace programruns;

TEST_F(ProgramFiles, NoStartChangesTheEnvironmentOnceASecondThreadRuns)
{
    if (sanitized())
        GTEST_SKIP() << "the sanitizer's runtime must come first among the libraries of the program";
    ASSERT_TRUE(QFileInfo::exists(syncRecorder())) << syncRecorder().toStdString();
    const QString record = box->root() + "/environment-changes.txt";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", syncRecorder());
    env.insert("TIDE_ENVIRONMENT_RECORD", record);
    env.insert("TIDE_SYNC_BACKTRACE", "1");
    env.remove("TZ");
    for (int i = 0; i < 3000; ++i)
        env.insert(QStringLiteral("TIDE_CROWD_%1").arg(i), QStringLiteral("a value of a shell's own %1").arg(i));

    QString output;
    ASSERT_EQ(
        run("first", firstInstallScript() + kTheFourTabs + "tap tab3\ntap 搜索\ntap 扫一扫\nquit\n", &output, env), 0)
        << output.toStdString();
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(run("remembered", QString("expect tab4\n") + kTheFourTabs + "quit\n", &output, env), 0)
            << output.toStdString();
    }
    const QByteArray changes = readWholeFile(record);
    EXPECT_TRUE(changes.isEmpty()) << "changes to the environment made beside another thread, with their callers:\n"
                                   << withCallersNamed(changes).toStdString();
}
