// The program itself, three starts against the simulated portal: the first
// start walks the introduction and logs in by SMS code; the second goes
// straight to the tabs by the remembered login; the third, with a stale
// server time, logs in again silently by SIM identity. The portal's recorder
// shows every login payload as the portal decrypted it.
#include "SimProcess.h"
#include "TestSupport.h"

#include "platform/disk/DiskWriter.h"
#include "platform/threads/Clock.h"
#include "service/MyKeyChainHelper.h"
#include "store/BVEncryptionKeyStore.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using namespace tide;

namespace {

struct ProgramRun
{
    int exitCode = -1;
    QString output;
    QString errors;
};

class EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.started()) << sim.output().toStdString();
        config = box.root() + "/tide.conf";
        ASSERT_TRUE(sim.writeProgramConfig(config));
    }

    ProgramRun start(const QString &name, const QString &script)
    {
        const QString file = box.root() + "/" + name + ".scenario";
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(script.toUtf8());
        f.close();
        // What this test stored is in the files the program reads.
        DiskWriter::flush();
        QProcess tide;
        tide.start(test::binaryDir() + "/tide",
                   {"--config", config, "--offscreen", "--data-dir", box.dataDir(), "--keychain-dir",
                    box.keychainDir(), "--scenario", file, "--shot-dir", box.root()});
        if (!tide.waitForFinished(tide::test::scaledMs(60000)))
            return {-1, {}, tide.errorString()};
        return {tide.exitCode(), QString::fromUtf8(tide.readAllStandardOutput()),
                QString::fromUtf8(tide.readAllStandardError())};
    }

    // The SOAP requests recorded since the last call.
    // The login exchanges among the new requests (the usage tab's own
    // queries and downloads left out).
    QList<QJsonObject> newLoginRequests()
    {
        QList<QJsonObject> list;
        for (const QJsonObject &r : newRequests())
            if (r["operation"].toString() == "login" || r["action"].toString() == "RandomCodeAction")
                list << r;
        return list;
    }

    QList<QJsonObject> newRequests()
    {
        QList<QJsonObject> list;
        const QJsonObject reply = sim.control("GET", "/_sim/requests?since=" + QByteArray::number(seen));
        for (const QJsonValue &v : reply["requests"].toArray()) {
            if (v.toObject().contains("operation"))
                list << v.toObject();
        }
        seen = reply["last"].toInteger();
        return list;
    }

    static QJsonObject jsonOf(const QString &text)
    {
        return QJsonDocument::fromJson(text.toUtf8()).object();
    }

    simtest::SimProcess sim;
    test::TempSandbox box;
    QString config;
    qint64 seen = 0;
};

} // namespace

TEST_F(EndToEnd, FirstStartLoginThenRememberedThenSilentReLogin)
{
    const QString phone = QString::fromLatin1(simtest::phone);
    const QString imsi = QString::fromLatin1(simtest::imsi);

    // 1. First start: introduction, login by code with its countdown, tabs.
    ProgramRun run = start("first", "expect 潮汐助手\n"
                             "shot intro.png\n"
                             "swipe left\n"
                             "swipe left\n"
                             "expect 请输入11位云泽通信手机号码\n"
                             "type 请输入11位云泽通信手机号码 " + phone + "\n"
                             "tap 获取验证码\n"
                             "expect 获取随机码成功！\n"
                             "tap 确定\n"
                             "expect s重新获取\n"
                             "wait 1100\n"
                             "expect s重新获取\n"
                             "shot countdown.png\n"
                             "type 请输入验证码 246810\n"
                             "tap 登录\n"
                             "wait 1500\n"
                             "expect tab4\n"
                             "expect 流量\n"
                             "tap tab2\n"
                             "expect 流量办理\n"
                             "shot shell.png\n"
                             "quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString() << run.output.toStdString();
    EXPECT_EQ(QImage(box.root() + "/shell.png").size(), QSize(640, 1136));

    const QString device = BVEncryptionKeyStore::encrytionKeyStoreFindWith(QStringLiteral("IDFA")).value_or(QString());
    ASSERT_EQ(device.size(), 36);
    QList<QJsonObject> requests = newLoginRequests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0]["operation"].toString(), "up");
    EXPECT_EQ(requests[0]["action"].toString(), "RandomCodeAction");
    EXPECT_EQ(requests[0]["methodName"].toString(), "downRandomCode");
    EXPECT_EQ(requests[0]["device"].toString(), device);
    EXPECT_EQ(requests[0]["json"].toObject(), QJsonObject({{"usertel", phone}}));
    EXPECT_EQ(requests[1]["operation"].toString(), "login");
    EXPECT_EQ(requests[1]["loginKind"].toString(), "toRandomCode");
    EXPECT_EQ(requests[1]["device"].toString(), device);
    // Decrypted by the portal with the login key of this device.
    EXPECT_FALSE(requests[1].contains("decryptError"));
    EXPECT_EQ(jsonOf(requests[1]["plain"].toString()), QJsonObject({{"randomcode", "246810"}, {"usertel", phone}}));
    EXPECT_EQ(requests[1]["reply"].toObject()["code"].toString().toInt(), 0);
    EXPECT_EQ(MyKeyChainHelper::getValueWithService("com.brevond.app.rember"), Text("1"));
    EXPECT_EQ(MyKeyChainHelper::getValueWithService("com.brevond.app.imes"), Text(imsi));

    // 2. Second start: straight to the tabs, no login sent.
    run = start("second", "expect tab4\nexpect 流量\nshot second.png\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_FALSE(run.output.contains("scenario: FAILED"));
    EXPECT_TRUE(newLoginRequests().isEmpty());

    // 3. The last server time is three hours old: a silent re-login first.
    const QDateTime stale = Clock::now().addSecs(-3 * 3600);
    BVEncryptionKeyStore::storeKeyForeEncryption(stale.toString("yyyy-MM-dd HH:mm:ss"), QStringLiteral("finallyTimes"));
    run = start("third", "expect tab4\nexpect 流量\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    requests = newLoginRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0]["operation"].toString(), "login");
    EXPECT_EQ(requests[0]["loginKind"].toString(), "toImsi");
    EXPECT_EQ(requests[0]["device"].toString(), device);
    EXPECT_EQ(requests[0]["plain"].toString(), imsi); // the bare SIM identity
    EXPECT_EQ(requests[0]["reply"].toObject()["code"].toString().toInt(), 0);
    const Text refreshed = BVEncryptionKeyStore::encrytionKeyStoreFindWith(QStringLiteral("finallyTimes"));
    ASSERT_TRUE(refreshed);
    const QString staleText = stale.toString("yyyy-MM-dd HH:mm:ss");
    EXPECT_GT(*refreshed, staleText); // the new server time (texts of one format order as times)
}
