// Qt takes the first thread that makes one of its objects for its main thread,
// and passes events through the application's filters (the touch tracking's)
// only there. A start after the first reads the font configuration ahead on
// another core; were that thread (or any other) to make a Qt object first,
// every gesture would be dead for the run. The program is started held until
// the other thread has run, so that it wins the race every time, not by luck.
#include "SimProcess.h"
#include "TestSupport.h"

#include "platform/disk/DiskWriter.h"
#include "platform/threads/Clock.h"
#include "service/MyKeyChainHelper.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace tide;

TEST(ProgramStart, TheThreadRunningMainStaysQtsMainThreadAndGesturesWorkWhoeverMakesAQtObjectFirst)
{
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.started()) << sim.output().toStdString();
    // The last is the fault itself, made before the program could guard
    // against it: the swipe is lost, and the program says why.
    for (const char *first : {"fonts", "qt-object", "too-early"}) {
        SCOPED_TRACE(first);
        const bool fault = QByteArray(first) == "too-early";
        test::TempSandbox box;
        // A login remembered from an earlier start: the key store is there,
        // so the start reads the font configuration ahead.
        auto store = [](const char *key, const QString &value) {
            BVEncryptionKeyStore::storeKeyForeEncryption(value, QString::fromLatin1(key));
        };
        store(keys::HasShowIntroduceView, "1");
        store(keys::userKey, QString::fromLatin1(simtest::phone));
        store(keys::finallyTimes, Clock::now().toString("yyyy-MM-dd HH:mm:ss"));
        MyKeyChainHelper::saveValue(QString::fromLatin1(simtest::phone), QString::fromLatin1(keychain::usename));
        MyKeyChainHelper::saveValue(QStringLiteral("1"), QString::fromLatin1(keychain::rember));
        MyKeyChainHelper::saveValue(QString::fromLatin1(simtest::imsi), QString::fromLatin1(keychain::imes));

        const QString config = box.root() + "/tide.conf";
        ASSERT_TRUE(sim.writeProgramConfig(config));
        // Into the account page and back by a swipe: the root's label shows
        // again only when the swipe reached the touch tracking.
        const QString scenario = box.root() + "/back.scenario";
        QFile script(scenario);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("tap 我的\n"
                                    "tap 手机号码:\n"
                                    "expect 退出登录\n"
                                    "swipe right\n"
                                    "expect 手机号码:\n"
                                    "quit\n")
                         .toUtf8());
        script.close();

        // What the test stored is in the files the program reads.
        DiskWriter::flush();
        QProcess tide;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", box.root() + "/no-config");
        tide.setProcessEnvironment(env);
        tide.start(test::binaryDir() + "/tide-held-start",
                   {QString::fromLatin1(first), "--config", config, "--offscreen", "--data-dir", box.dataDir(),
                    "--keychain-dir", box.keychainDir(), "--scenario", scenario});
        ASSERT_TRUE(tide.waitForFinished(tide::test::scaledMs(120000))) << tide.errorString().toStdString();
        const QString errors = QString::fromUtf8(tide.readAllStandardError());
        if (fault) {
            EXPECT_EQ(tide.exitCode(), 1) << errors.toStdString();
            EXPECT_TRUE(errors.contains("scenario failed")) << errors.toStdString();
            EXPECT_TRUE(errors.contains("Qt's main thread is not the thread that runs the program"))
                << errors.toStdString();
            continue;
        }
        EXPECT_EQ(tide.exitCode(), 0) << errors.toStdString();
        // Neither Qt nor the program's own check finds another main thread.
        EXPECT_FALSE(errors.contains("main() thread")) << errors.toStdString();
        EXPECT_FALSE(errors.contains("Qt's main thread")) << errors.toStdString();
    }
}
