// A remembered start whose session the portal has ended meanwhile: the
// usage tab's requests all meet code 21 at once, share one silent re-login
// and are asked again, so the tab shows the portal's figures; a re-login
// that fails leaves the figures stored and says why.
#include "ShellTestSupport.h"

#include "app/BVNavigationController.h"
#include "common/CardPagerView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TabBarController.h"
#include "store/BVDataUsageDB.h"
#include "store/DataBaseManager.h"
#include "store/UserFlowAll.h"
#include "store/UserFlowUsageDatas.h"
#include "usage/FlowDaytimeView.h"
#include "usage/FlowViewController.h"

#include <QLabel>
#include <QSet>

using namespace shelltest;

namespace {

class RenewedSession : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        introductionSeen();
        rememberLogin(serverNow);
        // An earlier start's figures: 100 MB used of 500.
        DataBaseManager::checkDataBase();
        UserFlowUsageDatas item;
        item.typeData = QString("0");
        item.scopeData = QString("2");
        item.allUseData = QString("500");
        item.hasUseData = QString("100");
        item.remainUseData = QString("400");
        item.enableData = QString("1");
        UserFlowAll totals;
        totals.allUseData = QString("500");
        totals.hasUseData = QString("100");
        totals.remainUseData = QString("400");
        totals.pltems = QList<UserFlowUsageDatas>{item};
        ASSERT_TRUE(BVDataUsageDB::sharedBVDataUsageDB().replaceDataWithAllFlowData(totals));
        // The portal ends every session before the start.
        sim->control("POST", "/_sim/sessions/expire", QJsonObject{});
    }

    FlowViewController *usageTab() const
    {
        if (!app || !app->tabBar() || app->tabBar()->viewControllers().isEmpty())
            return nullptr;
        auto *stack = qobject_cast<BVNavigationController *>(app->tabBar()->viewControllers().first());
        return stack ? qobject_cast<FlowViewController *>(stack->viewControllers().first()) : nullptr;
    }

    // The first card's used, remaining and total figures as it shows them.
    QStringList firstCard() const
    {
        FlowViewController *tab = usageTab();
        if (!tab || !tab->flowContentView())
            return {};
        tab->flowContentView()->layoutIfNeeded();
        auto *card = qobject_cast<FlowDaytimeView *>(tab->flowContentView()->itemViewAtIndex(0));
        if (!card)
            return {};
        return {card->mouthLabels()->text(), card->remainLabels()->text(), card->allLabels()->text()};
    }

    // The methods of the recorded requests answered with code 21.
    QStringList methodsAnswered21() const
    {
        QStringList methods;
        for (const QJsonValue &v : requests()) {
            const QJsonObject r = v.toObject();
            if (r["reply"].toObject()["code"].toString() == "21")
                methods << r["methodName"].toString();
        }
        return methods;
    }
};

} // namespace

TEST_F(RenewedSession, TheStartsRequestsShareOneReLoginAndTheTabShowsThePortalsFigures)
{
    launch();
    ASSERT_TRUE(showsShell());
    ASSERT_TRUE(waitFor([&] {
        return firstCard() == QStringList({"656.4M", "667.6M", "1324.0M "});
    })) << firstCard().join(" | ").toStdString();
    waitForQuietNetwork();
    EXPECT_FALSE(tide::AlertView::current());

    // The replies that ended the session came before the one re-login; after
    // it each of those requests that only reads went out once more, and was
    // answered; the device report, which changes something, did not.
    const QStringList answered = methodsAnswered21();
    QStringList gone = answered;
    EXPECT_TRUE(gone.contains("getPackageBalance"));
    EXPECT_EQ(gone.removeAll("put"), 1);
    EXPECT_GE(gone.size(), 7) << gone.join(" ").toStdString();
    EXPECT_EQ(countLogins("toImsi"), 1);
    const QJsonArray sent = requests();
    qsizetype relogin = -1;
    QStringList after;
    for (qsizetype i = 0; i < sent.size(); ++i) {
        const QJsonObject r = sent[i].toObject();
        if (r["loginKind"].toString() == "toImsi")
            relogin = i;
        else if (relogin >= 0 && answered.contains(r["methodName"].toString()))
            after << r["methodName"].toString();
    }
    ASSERT_GE(relogin, 0);
    for (qsizetype i = relogin + 1; i < sent.size(); ++i)
        EXPECT_NE(sent[i].toObject()["reply"].toObject()["code"].toString(), "21") << i;
    QStringList sortedGone = gone, sortedAfter = after;
    sortedGone.sort();
    sortedAfter.sort();
    EXPECT_EQ(sortedAfter, sortedGone);
}

TEST_F(RenewedSession, AReLoginThatFailsLeavesTheStoredFiguresAndSaysWhy)
{
    addFault("toImsi=code:14");
    launch();
    ASSERT_TRUE(showsShell());
    ASSERT_TRUE(waitFor([] { return tide::AlertView::current() != nullptr; }));
    EXPECT_EQ(tide::AlertView::current()->message(), "会话已失效，请重新登录");
    EXPECT_EQ(firstCard(), QStringList({"100.0M", "400.0M", "500.0M "}));
    waitForQuietNetwork();
    EXPECT_EQ(countLogins("toImsi"), 1);
    // Nothing was asked again.
    EXPECT_EQ(simtest::requestsWhere(requests(), "methodName", "getPackageBalance").size(), 1);
}
