// The walk `make run` takes without a display (scripts/walk.scenario, as the
// repository holds it), run by the program against the simulated portal on
// free ports, on the 4-inch screen and on the 3.5-inch one: it logs in,
// reads the monthly usage report, sets the data threshold, sends a feedback,
// searches and opens the code scanner, and its log never shows the code
// typed at the login. Every screen it takes a picture of shows its labels
// whole (the runner fails a picture of a label that cuts its text). Run as a
// user runs it, without logging rules, it prints no debug line (no trace of
// its work either) and none outside its categories, and it leaves in its
// folders only what it knows as its own.
#include "SimProcess.h"
#include "TestSupport.h"

#include "platform/disk/Sandbox.h"
#include "platform/scenario/ScenarioScript.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tide;

namespace {

QString walkFile()
{
    return test::sourceDir() + "/scripts/walk.scenario";
}

// The steps of the walk, read as the program reads them.
QList<ScenarioStep> walkSteps()
{
    QFile f(walkFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return ScenarioScript::parse(QString::fromUtf8(f.readAll())).value_or(QList<ScenarioStep>());
}

// The text a type step of the walk puts into the field.
QString typedInto(const QString &field)
{
    for (const ScenarioStep &step : walkSteps()) {
        if (step.command == "type" && step.args.value(0) == field)
            return step.args.value(1);
    }
    return {};
}

QJsonObject recorded(const QJsonArray &requests, const QString &action, const QString &method)
{
    for (const QJsonValue &v : requests) {
        const QJsonObject r = v.toObject();
        if (r["action"].toString() == action && r["methodName"].toString() == method)
            return r;
    }
    return {};
}

} // namespace

TEST(Walk, LogsInReadsTheMonthlyReportAndSendsFeedbackOnBothScreens)
{
    const QString feedback = typedInto("反馈意见");
    ASSERT_TRUE(feedback.contains('\n') && feedback.contains('"')) << "the walk types two lines with quotes";
    const QString code = typedInto("请输入验证码");
    ASSERT_FALSE(code.isEmpty());

    const struct
    {
        const char *screen;
        QSize picture; // device pixels
    } screens[] = {{"4", QSize(640, 1136)}, {"3.5", QSize(640, 960)}};
    for (const auto &screen : screens) {
        SCOPED_TRACE(screen.screen);
        simtest::SimProcess sim;
        ASSERT_TRUE(sim.started()) << sim.output().toStdString();
        test::TempSandbox box;
        const QString config = box.root() + "/tide.conf";
        ASSERT_TRUE(sim.writeProgramConfig(config));

        // No logging rules from the environment or a configuration file;
        // every line says its level and category.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_LOGGING_RULES");
        env.remove("QT_LOGGING_CONF");
        env.insert("XDG_CONFIG_HOME", box.root() + "/empty-config");
        env.insert("QT_MESSAGE_PATTERN", "%{type} %{category}: %{message}");
        QProcess tide;
        tide.setProcessEnvironment(env);
        tide.start(test::binaryDir() + "/tide",
                   {"--config", config, "--offscreen", "--screen", screen.screen, "--data-dir", box.dataDir(),
                    "--keychain-dir", box.keychainDir(), "--scenario", walkFile(), "--shot-dir", box.root()});
        ASSERT_TRUE(tide.waitForFinished(tide::test::scaledMs(240000))) << "the walk did not end";
        const QString output = QString::fromUtf8(tide.readAllStandardOutput());
        const QString errors = QString::fromUtf8(tide.readAllStandardError());
        ASSERT_EQ(tide.exitCode(), 0) << errors.toStdString() << output.toStdString();
        EXPECT_TRUE(output.contains("scenario: quit"));

        // The code went into its field, masked in the log.
        EXPECT_TRUE(output.contains("scenario: type 请输入验证码 ******")) << output.toStdString();
        EXPECT_FALSE(output.contains(code));

        // The monthly report on screen: its segment, painted dark grey, is
        // the selected one; the daily one is not.
        const QImage monthly(box.root() + "/walk-details-monthly.png");
        ASSERT_EQ(monthly.size(), screen.picture);
        const QColor selected = monthly.pixelColor(330, 150);
        EXPECT_LT(
            std::abs(selected.red() - 0x83) + std::abs(selected.green() - 0x83) + std::abs(selected.blue() - 0x83), 30)
            << selected.name().toStdString();
        EXPECT_GT(qGray(monthly.pixel(40, 150)), 200);
        EXPECT_EQ(QImage(box.root() + "/walk-feedback-sent.png").size(), screen.picture);

        // The threshold's field and the search field were found by their
        // names and took what was typed.
        EXPECT_TRUE(output.contains("scenario: type 剩余流量不足提醒 0")) << output.toStdString();
        EXPECT_TRUE(output.contains("scenario: expect 100MB")) << output.toStdString();
        EXPECT_TRUE(output.contains("scenario: type 搜索框 天气")) << output.toStdString();
        EXPECT_EQ(QImage(box.root() + "/walk-search.png").size(), screen.picture);
        EXPECT_EQ(QImage(box.root() + "/walk-scanner.png").size(), screen.picture);
        EXPECT_FALSE(output.contains("a label cuts its text")) << output.toStdString();

        // Debug lines, the only ones that may carry what the user typed or
        // visited, are off: the log holds lines of the program's categories,
        // none of them debug.
        const QStringList lines = errors.split('\n', Qt::SkipEmptyParts);
        EXPECT_FALSE(lines.filter(QRegularExpression("^info tide\\.")).isEmpty()) << errors.toStdString();
        EXPECT_EQ(lines.filter(QRegularExpression("^debug tide\\.")), QStringList()) << errors.toStdString();
        EXPECT_EQ(lines.filter(QRegularExpression("^\\w+ default: ")), QStringList()) << "outside the categories";
        // What only traces the work (a list's stamp, a reply taken, the
        // scanner's frame laid out) is a debug line, off too.
        for (const char *trace : {"levelDate", "成功获取  近期用户每日流量数据",
                                  "-----请求流量数据，并且存到本地 success", "scanner: frame centre"})
            EXPECT_FALSE(errors.contains(QString::fromUtf8(trace))) << trace << "\n" << errors.toStdString();

        // Everything the walk left in the program's folders is what the
        // program knows as its own, which a start makes owner-only again and
        // a folder of the user's own files keeps apart from them.
        for (const QString &folder : {box.dataDir(), box.keychainDir()}) {
            QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                 QDirIterator::Subdirectories);
            while (entries.hasNext()) {
                const QString entry = entries.next();
                EXPECT_TRUE(Sandbox::isProgramEntry(entry)) << entry.toStdString() << " is no entry of the program's";
            }
        }

        // The portal was asked for the past months and got the feedback as
        // typed, of the second kind, from the logged-in number.
        const QJsonArray requests = sim.control("GET", "/_sim/requests?since=0")["requests"].toArray();
        EXPECT_FALSE(recorded(requests, "PackageBalanceAction", "getHistoryPackageBalance").isEmpty());
        const QJsonObject sent = recorded(requests, "ComplaintAction", "submitQuestion")["json"].toObject();
        EXPECT_EQ(sent["content"].toString(), feedback);
        EXPECT_EQ(sent["type"].toString(), "1");
        EXPECT_EQ(sent["linkaddress"].toString(), QString::fromLatin1(simtest::phone));
    }
}
