// Every logging category of the program, as each layer declares it in its
// LogCategories.h: the name it logs under and the least level it prints
// when no rules are given. None prints debug lines by default, and the
// program run as a user runs it prints none.
#include "SimProcess.h"
#include "TestSupport.h"

#include "app/LogCategories.h"
#include "common/LogCategories.h"
#include "navigation/LogCategories.h"
#include "packages/LogCategories.h"
#include "platform/LogCategories.h"
#include "service/LogCategories.h"
#include "store/LogCategories.h"
#include "usage/LogCategories.h"
#include "usercentre/LogCategories.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

struct Category
{
    const QLoggingCategory &(*category)();
    const char *name;
    QtMsgType least; // the least level printed by default
};

const Category kCategories[] = {
    {lcAnalytics, "tide.analytics", QtInfoMsg},
    {lcApp, "tide.app", QtInfoMsg},
    {lcAppPush, "tide.app.push", QtInfoMsg},
    {lcBrowser, "tide.browser", QtInfoMsg},
    {lcConfig, "tide.config", QtInfoMsg},
    {lcCredentials, "tide.credentials", QtInfoMsg},
    {lcDevice, "tide.device", QtInfoMsg},
    {lcDisk, "tide.disk", QtInfoMsg},
    {lcImageLoader, "tide.imageloader", QtWarningMsg},
    {lcImages, "tide.images", QtWarningMsg},
    {lcLibraries, "tide.libraries", QtInfoMsg},
    {lcLocal, "tide.localnotification", QtInfoMsg},
    {lcLocalSocket, "tide.localsocket", QtWarningMsg},
    {lcMe, "tide.usercentre", QtInfoMsg},
    {lcNet, "tide.net", QtInfoMsg},
    {lcNotify, "tide.notify", QtInfoMsg},
    {lcPackages, "tide.packages", QtInfoMsg},
    {lcPlugins, "tide.plugins", QtInfoMsg},
    {lcPush, "tide.push", QtInfoMsg},
    {lcReminders, "tide.reminders", QtInfoMsg},
    {lcService, "tide.service", QtInfoMsg},
    {lcSettings, "tide.settings", QtInfoMsg},
    {lcShare, "tide.share", QtInfoMsg},
    {lcShell, "tide.shell", QtInfoMsg},
    {lcSms, "tide.sms", QtInfoMsg},
    {lcStore, "tide.store", QtInfoMsg},
    {lcText, "tide.text", QtInfoMsg},
    {lcUsage, "tide.usage", QtInfoMsg},
    {lcViews, "tide.views", QtInfoMsg},
    {lcWeb, "tide.web", QtInfoMsg},
};

} // namespace

TEST(LogCategories, EachHasItsOwnNameAndPrintsNoDebugByDefault)
{
    // The rules a test run may have been given do not count here.
    QLoggingCategory::setFilterRules(QString());
    QSet<QString> names;
    for (const Category &c : kCategories) {
        const QLoggingCategory &category = c.category();
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(category.categoryName(), c.name);
        EXPECT_FALSE(names.contains(QString::fromLatin1(c.name))) << "one name, one category";
        names.insert(QString::fromLatin1(c.name));
        EXPECT_FALSE(category.isDebugEnabled());
        EXPECT_EQ(category.isInfoEnabled(), c.least == QtInfoMsg);
        EXPECT_TRUE(category.isWarningEnabled());
        EXPECT_TRUE(category.isCriticalEnabled());
    }

    // Asked for, debug comes on for all of them.
    QLoggingCategory::setFilterRules(QStringLiteral("tide.*.debug=true"));
    for (const Category &c : kCategories)
        EXPECT_TRUE(c.category().isDebugEnabled()) << c.name;
    QLoggingCategory::setFilterRules(QString());
}

// A first install that logs in against the simulated portal, waits for the
// usage tab's figures and quits, run twice: as a user runs it, with no
// logging rules from the environment or a configuration file, and with
// debug asked for. Every line says its level and category, none of the
// program's outside its categories; only the second run has debug lines of
// the program's categories.
TEST(Program, PrintsDebugLinesOfItsCategoriesOnlyWhenAskedFor)
{
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.started()) << sim.output().toStdString();
    auto run = [&sim](const QString &rules) {
        tide::test::TempSandbox box;
        const QString config = box.root() + "/tide.conf";
        const QString script = box.root() + "/login.scenario";
        QFile s(script);
        if (!sim.writeProgramConfig(config) || !s.open(QIODevice::WriteOnly))
            return QStringList{"cannot write the run's files"};
        s.write(QStringLiteral("expect 潮汐助手\nswipe left\nswipe left\n"
                               "type 请输入11位云泽通信手机号码 %1\ntap 服务密码登录\ntype 请输入服务密码 %2\n"
                               "tap 登录\nexpect 35.6M\nquit\n")
                    .arg(simtest::phone, simtest::password)
                    .toUtf8());
        s.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_LOGGING_RULES");
        env.remove("QT_LOGGING_CONF");
        env.insert("XDG_CONFIG_HOME", box.root() + "/empty-config");
        if (!rules.isEmpty())
            env.insert("QT_LOGGING_RULES", rules);
        env.insert("QT_MESSAGE_PATTERN", "%{type} %{category}: %{message}");
        QProcess tide;
        tide.setProcessEnvironment(env);
        tide.start(tide::test::binaryDir() + "/tide",
                   {"--config", config, "--offscreen", "--data-dir", box.dataDir(), "--keychain-dir", box.keychainDir(),
                    "--scenario", script});
        if (!tide.waitForFinished(tide::test::scaledMs(120000)) || tide.exitCode() != 0)
            return QStringList{"the run did not end well: " + QString::fromUtf8(tide.readAllStandardOutput())
                               + QString::fromUtf8(tide.readAllStandardError())};
        return QString::fromUtf8(tide.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    };
    const QRegularExpression debugLine(QStringLiteral("^debug tide\\."));
    // Qt's own lines are in its categories; a line of the program's outside
    // the tide.* categories could not be turned off or on by them.
    const QRegularExpression uncategorised(QStringLiteral("^\\w+ default: "));

    const QStringList quiet = run(QString());
    EXPECT_FALSE(quiet.filter(QRegularExpression("^info tide\\.")).isEmpty()) << quiet.join('\n').toStdString();
    EXPECT_EQ(quiet.filter(debugLine), QStringList());
    EXPECT_EQ(quiet.filter(uncategorised), QStringList());

    const QStringList asked = run(QStringLiteral("tide.*.debug=true"));
    EXPECT_FALSE(asked.filter(debugLine).isEmpty()) << asked.join('\n').toStdString();
    EXPECT_EQ(asked.filter(uncategorised), QStringList());
}
