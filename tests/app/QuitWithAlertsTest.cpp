// Quitting the program while reminder alerts are on screen and waiting: the
// program, against the simulated portal, logs in, saves the balance threshold
// with the balance used up, and quits once both balance alerts have come.
#include "SimProcess.h"
#include "TestSupport.h"

#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using namespace tide;

TEST(Program, QuitsCleanlyWithAlertsWaiting)
{
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.started()) << sim.output().toStdString();
    // In debt: below the threshold and used up, two alerts at once.
    ASSERT_EQ(sim.patchSubscriber({{"balance", QJsonObject{{"amount", "-2.00"}}}}), QString());
    test::TempSandbox box;
    const QString config = box.root() + "/tide.conf";
    ASSERT_TRUE(sim.writeProgramConfig(config));
    const QString script = box.root() + "/quit.scenario";
    QFile steps(script);
    ASSERT_TRUE(steps.open(QIODevice::WriteOnly));
    steps.write(QStringLiteral("expect 潮汐助手\n"
                               "swipe left\n"
                               "swipe left\n"
                               "tap 服务密码登录\n"
                               "type 请输入11位云泽通信手机号码 %1\n"
                               "type 请输入服务密码 %2\n"
                               "tap 登录\n"
                               "expect 今日已用\n"
                               "tap 设置\n"
                               "tap 余额不足提醒充值\n"
                               "tap 保存\n"
                               // The notices come five seconds after the save's query.
                               "wait 6000\n"
                               "expect 余额提醒：\n"
                               "quit\n")
                    .arg(QLatin1String(simtest::phone), QLatin1String(simtest::password))
                    .toUtf8());
    steps.close();

    QProcess tide;
    tide.start(test::binaryDir() + "/tide",
               {"--config", config, "--offscreen", "--data-dir", box.dataDir(), "--keychain-dir", box.keychainDir(),
                "--scenario", script});
    ASSERT_TRUE(tide.waitForFinished(tide::test::scaledMs(120000))) << "the program did not end";
    const QString output = QString::fromUtf8(tide.readAllStandardOutput());
    const QString errors = QString::fromUtf8(tide.readAllStandardError());
    EXPECT_TRUE(output.contains("scenario: expect 余额提醒：")) << output.toStdString() << errors.toStdString();
    EXPECT_TRUE(output.contains("scenario: quit")) << output.toStdString();
    EXPECT_EQ(tide.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(tide.exitCode(), 0) << errors.toStdString();
}
