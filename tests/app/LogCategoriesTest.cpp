// Every logging category of the program, as each layer declares it in its
// LogCategories.h: the name it logs under and the least level it prints
// when no rules are given. None prints debug lines by default.
#include "app/LogCategories.h"
#include "common/LogCategories.h"
#include "navigation/LogCategories.h"
#include "platform/LogCategories.h"
#include "store/LogCategories.h"
#include "usage/LogCategories.h"
#include "usercentre/LogCategories.h"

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
    {lcCredentials, "tide.credentials", QtInfoMsg},
    {lcImageLoader, "tide.imageloader", QtWarningMsg},
    {lcImages, "tide.images", QtWarningMsg},
    {lcLocal, "tide.localnotification", QtInfoMsg},
    {lcLocalSocket, "tide.localsocket", QtWarningMsg},
    {lcMe, "tide.usercentre", QtInfoMsg},
    {lcNotify, "tide.notify", QtInfoMsg},
    {lcPlugins, "tide.plugins", QtInfoMsg},
    {lcPush, "tide.push", QtInfoMsg},
    {lcReminders, "tide.reminders", QtInfoMsg},
    {lcSettings, "tide.settings", QtInfoMsg},
    {lcShare, "tide.share", QtInfoMsg},
    {lcShell, "tide.shell", QtInfoMsg},
    {lcSms, "tide.sms", QtInfoMsg},
    {lcStore, "tide.store", QtInfoMsg},
    {lcText, "tide.text", QtInfoMsg},
    {lcUsage, "tide.usage", QtInfoMsg},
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
