// The user-centre tab against the simulated portal: the account header, the
// sign-in row and the daily sign-in, the rows and what they open, the red
// dots and push payloads.
#include "MeTestSupport.h"

#include "app/AnimateTabbarView.h"
#include "app/PushActionDatas.h"
#include "platform/Settings.h"
#include "platform/scenario/ScenarioRunner.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "store/BVEncryptionKeyStore.h"
#include "usercentre/MeAboutViewController.h"
#include "usercentre/MeOpinionViewController.h"
#include "usercentre/MeShareViewController.h"
#include "usercentre/MeUserViewController.h"
#include "usercentre/MeViewController.h"

#include <QLabel>

using namespace shelltest;
using namespace metest;

namespace {

// Counts the analytics "GetPush" events whose "jiemian" attribute names the screen; each match
// adds the bool's value of 1.
int getPushEvents(const QString &screen)
{
    int n = 0;
    for (const QJsonObject &e : tide::AnalyticsKit::events())
        n += e["id"].toString() == "GetPush" && e["attributes"].toObject()["jiemian"].toString() == screen;
    return n;
}

// A push payload with only its type set; every other field keeps its default.
PushActionDatas payload(const QString &type)
{
    PushActionDatas data;
    data.typeData = type;
    return data;
}

} // namespace

class MeTab : public MeTest
{
};

TEST_F(MeTab, ShowsTheAccountAndOffersTheSignInOnceThePortalEnablesIt)
{
    // Holding the module reply keeps the tab in its first state, so the row count can be checked
    // before the sign-in row arrives.
    addFault("getModulesState=hold");
    MeViewController *me = openTab();
    ASSERT_TRUE(me);
    EXPECT_EQ(me->dataArray(), QStringList({"帐户信息", "助手信息"}));
    // Before the module reply the row is not there.
    EXPECT_FALSE(me->ifDisplaySign());
    // Four rows: the account row in section 0 and the three rows of section 1. The sign-in row
    // becomes {0, 1} and makes five.
    EXPECT_EQ(me->mainTableView()->indexPaths().size(), 4);
    releaseHeld("getModulesState");

    // The module reply stores "1" (the part of "1,1,0" before the comma) and
    // the sign-in state reply brings the row.
    ASSERT_TRUE(waitFor([&] { return me->mainTableView()->indexPaths().size() == 5; }));
    EXPECT_EQ(stored("isDisplaySignModel"), QString("1"));
    EXPECT_EQ(stored("signstus"), QString("0"));
    EXPECT_EQ(stored("signNum"), QString("3"));
    EXPECT_TRUE(me->ifDisplaySign());
    MeTableViewCell *signCell = me->mainTableView()->cellForRow({0, 1});
    ASSERT_TRUE(signCell);
    // The sign-in row is 57.5 high and has no arrow, unlike the 110-high account row.
    EXPECT_EQ(me->mainTableView()->rectForRow({0, 1}).height(), 57.5);
    EXPECT_FALSE(signCell->hasDisclosureIndicator());
    EXPECT_EQ(me->signView()->numLabel()->text(), "签到(3)");
    // While the action is attached, a tap on the button sends doSignIn.
    EXPECT_TRUE(me->isSignActionAttached());

    // The balance reply fills the header.
    ASSERT_TRUE(waitFor([&] { return me->userChargeView()->labelRemain()->text() == "56.80元"; }));
    EXPECT_EQ(me->userChargeView()->labelNumber()->text(), phone);
    EXPECT_EQ(stored("pageAllUse"), QString("56.80"));
    // Loading the tab sends each of the three queries exactly once.
    EXPECT_EQ(countRequests("getModulesState"), 1);
    EXPECT_EQ(countRequests("selectSignInfo"), 1);
    EXPECT_EQ(countRequests("getFees"), 1);

    saveScreenshot("tab-unsigned");
    // Signing in: the signing look, then the portal's message and the signed look.
    tap(me->signView()->SignBtn());
    // The signing text and colour are set at the tap, before any reply.
    EXPECT_EQ(me->signView()->numLabel()->text(), "正在签到...");
    EXPECT_EQ(me->signView()->numLabel()->palette().color(QPalette::WindowText), QColor("#eab6b2"));
    tap(me->signView()->SignBtn()); // a second tap while the first is under way sends nothing
    ASSERT_TRUE(waitFor([] { return tide::AlertView::current() != nullptr; }));
    // Exactly one doSignIn went out, despite the two taps.
    EXPECT_EQ(countRequests("doSignIn"), 1);
    tide::AlertView *alert = tide::AlertView::current();
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), "签到成功！恭喜您获得10M流量，本月已签到4次");
    EXPECT_EQ(alert->buttonTitles(), QStringList({"我知道了"}));
    alert->pressButton(0);
    // The new count is 4, the stored 3 plus this sign-in, and the action is detached so the button
    // stops acting.
    EXPECT_EQ(me->signView()->numLabel()->text(), "已签到(4次)");
    EXPECT_EQ(me->signView()->numLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_FALSE(me->isSignActionAttached());
    EXPECT_EQ(stored("signstus"), QString("1"));
    EXPECT_EQ(stored("isFirstInstall"), QString("0"));

    // Signed: the button no longer acts.
    tap(me->signView()->SignBtn());
    // settleRequests lets anything the tap might have sent go out before the count is checked.
    settleRequests();
    EXPECT_EQ(countRequests("doSignIn"), 1);
    saveScreenshot("tab");
}

TEST_F(MeTab, TheFirstSignInOfAMonthPointsToThePackageDetails)
{
    // The simulated subscriber is not yet signed in and has no sign-ins this month; with
    // isFirstInstall in its first state the label shows no count.
    patchSubscriber({{"signin", QJsonObject{{"issign", "0"}, {"monthsignnum", 0}}}});
    MeViewController *me = openTab();
    ASSERT_TRUE(me);
    ASSERT_TRUE(waitFor([&] { return me->mainTableView()->indexPaths().size() == 5; }));
    // First launch state and no sign-in yet this month: no count.
    EXPECT_EQ(me->signView()->numLabel()->text(), "签到");
    // Calls the click handler directly with the button, as a tap would.
    me->signbtnClick(me->signView()->SignBtn());
    ASSERT_TRUE(waitFor([] { return tide::AlertView::current() != nullptr; }));
    // A count of 1 adds a second sentence about the package details.
    EXPECT_EQ(tide::AlertView::current()->message(),
              "签到成功！恭喜您获得10M流量，本月已签到1次签到所赠流量可在套餐详情查看。");
}

TEST_F(MeTab, AFailedSignInSaysWhyAndCanBeTriedAgain)
{
    MeViewController *me = openTab();
    ASSERT_TRUE(me);
    ASSERT_TRUE(waitFor([&] { return me->mainTableView()->indexPaths().size() == 5; }));
    // Signed in meanwhile on another device: the portal refuses.
    patchSubscriber({{"signin", QJsonObject{{"signedDay", "2024-03-15"}}}});
    tap(me->signView()->SignBtn());
    ASSERT_TRUE(waitFor([] { return tide::AlertView::current() != nullptr; }));
    EXPECT_EQ(tide::AlertView::current()->message(), "您今天已经签到过了，明天再来吧");
    EXPECT_EQ(tide::AlertView::current()->buttonTitles(), QStringList({"我知道了"}));
    tide::AlertView::current()->pressButton(0);
    // After a refusal the label offers a retry in the signing colour, and the action stays
    // attached so the user can try again. signstus stays "0" and isFirstInstall stays "1".
    EXPECT_EQ(me->signView()->numLabel()->text(), "重新签到");
    EXPECT_EQ(me->signView()->numLabel()->palette().color(QPalette::WindowText), QColor("#eab6b2"));
    EXPECT_TRUE(me->isSignActionAttached());
    EXPECT_EQ(stored("signstus"), QString("0"));
    EXPECT_EQ(stored("isFirstInstall"), QString("1"));
}

TEST_F(MeTab, NoSignInRowWhileTheModuleIsOff)
{
    // The first part of the module state is "0", so the module is off.
    patchSubscriber({{"modules", QJsonObject{{"modulestate", "0,1,1"}}}});
    store("1", "isDisplaySignModel"); // not shown again once the portal says otherwise
    MeViewController *me = openTab();
    ASSERT_TRUE(me);
    // A row shown at load stays for the screen's life.
    EXPECT_TRUE(me->ifDisplaySign());
    // The module reply overwrites the stored "1" with "0".
    ASSERT_TRUE(waitFor([] { return stored("isDisplaySignModel") == QString("0"); }));
    settleRequests();
    // With the module off, no sign-in state query is sent.
    EXPECT_EQ(countRequests("selectSignInfo"), 0);
    EXPECT_TRUE(me->ifDisplaySign());

    // A new login's tab starts from the stored "0": no row.
    app->show();
    tap(app->Animatetabbar()->fourthBtn());
    advance(500);
    auto *fresh = qobject_cast<MeViewController *>(meNav()->viewControllers().first());
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, me);
    EXPECT_FALSE(fresh->ifDisplaySign());
    EXPECT_EQ(fresh->mainTableView()->indexPaths().size(), 4);
}

TEST_F(MeTab, SignButtonFollowsTheStoredState)
{
    MeViewController *me = openTab();
    ASSERT_TRUE(me);
    ASSERT_TRUE(waitFor([&] { return me->mainTableView()->indexPaths().size() == 5; }));
    // Only a signstus of "0" counts as unsigned; "", "1" and an absent value all show the signed
    // label with the action detached. A missing count or "(null)" reads as 0. isFirstInstall "1"
    // hides only a zero count: {"0", "3", "1"} still shows "(3)".
    const struct
    {
        tide::Text signstus;
        tide::Text signNum;
        QString isFirstInstall;
        QString label;
        bool tappable;
    } cases[] = {
        {QString("0"), QString("0"), "1", "签到", true},
        {QString("0"), QString("0"), "0", "签到(0)", true},
        {QString("0"), QString("3"), "1", "签到(3)", true},
        {QString("1"), QString("3"), "1", "已签到(3次)", false},
        {QString(""), QString("3"), "1", "已签到(3次)", false},
        {std::nullopt, QString("5"), "0", "已签到(5次)", false},
        // A count the portal never gave is none.
        {QString("0"), std::nullopt, "0", "签到(0)", true},
        {QString("0"), QString("(null)"), "0", "签到(0)", true},
        {QString("1"), std::nullopt, "1", "已签到(0次)", false},
        {QString("1"), QString("(null)"), "0", "已签到(0次)", false},
    };
    for (const auto &c : cases) {
        // Both keys are deleted so the absent cases really are absent and no value leaks from the
        // case before.
        BVEncryptionKeyStore::deleteValueForKey(QString("signstus"));
        BVEncryptionKeyStore::deleteValueForKey(QString("signNum"));
        if (c.signstus)
            store(*c.signstus, "signstus");
        if (c.signNum)
            store(*c.signNum, "signNum");
        store(c.isFirstInstall, "isFirstInstall");
        me->mainTableView()->reloadData(); // attaches the action again, as a redraw does
        // Works the label and the action out again from the stored values just set.
        me->setSignBtnImage();
        EXPECT_EQ(me->signView()->numLabel()->text(), c.label) << c.label.toStdString();
        EXPECT_EQ(me->isSignActionAttached(), c.tappable) << c.label.toStdString();
    }
}

TEST_F(MeTab, RowsOpenTheirPagesAndDeselect)
{
    MeViewController *me = openTab();
    ASSERT_TRUE(me);
    MeTableView *table = me->mainTableView();
    EXPECT_TRUE(table->cellForRow({0, 0})->hasDisclosureIndicator());
    EXPECT_EQ(table->rectForRow({0, 0}).height(), 110);
    EXPECT_EQ(table->cellForRow({1, 0})->textLabel()->text(), "分享给朋友");
    EXPECT_EQ(table->cellForRow({1, 1})->textLabel()->text(), "意见反馈");
    EXPECT_EQ(table->cellForRow({1, 2})->textLabel()->text(), "关于潮汐助手");
    EXPECT_TRUE(tide::ScenarioRunner::findWidget(window(), "V1.0.0"));

    tapRow(me, 0, 0);
    // The row is selected at the tap, the selection is gone by 200 ms, and the page is on top by
    // 600 ms.
    EXPECT_TRUE(table->indexPathForSelectedRow().has_value());
    advance(200);
    EXPECT_FALSE(table->indexPathForSelectedRow().has_value());
    advance(400);
    ASSERT_TRUE(qobject_cast<MeUserViewController *>(topPage()));
    // The pushed page moves the custom bar below the screen ...
    EXPECT_EQ(tide::frame(app->Animatetabbar()), QRectF(0, 568 + 49, 320, 49));
    meNav()->popViewController(false);
    // ... and the tab puts it back.
    EXPECT_EQ(tide::frame(app->Animatetabbar()), QRectF(0, 568 - 49, 320, 49));

    tapRow(me, 1, 2);
    advance(600);
    EXPECT_TRUE(qobject_cast<MeAboutViewController *>(topPage()));
}

TEST_F(MeTab, RedDotsFollowTheNewVersionMark)
{
    store("1", "verSionUpddataHongDian");
    MeViewController *me = openTab();
    ASSERT_TRUE(me);
    tide::Button *fourth = app->Animatetabbar()->fourthBtn();
    // The stored mark "1" puts a red dot on the fourth tab button and on the about row.
    EXPECT_TRUE(tide::viewWithTag(fourth, AnimateTabbarView::kRedDotTag));
    QWidget *aboutContent = me->mainTableView()->cellForRow({1, 2})->contentView();
    QWidget *dot = tide::viewWithTag(aboutContent, MeViewController::kRedDotTag);
    ASSERT_TRUE(dot);
    // The row's dot is 5.5 by 6 at (133, 15) in the cell's content view.
    EXPECT_EQ(tide::frame(dot), QRectF(133, 15, 5.5, 6));

    // The update check on the about page clears the mark at once.
    tapRow(me, 1, 2);
    advance(600);
    auto *about = qobject_cast<MeAboutViewController *>(topPage());
    ASSERT_TRUE(about);
    tide::Button *update = about->rowButton(MeAboutViewController::kUpdateTag);
    ASSERT_TRUE(tide::viewWithTag(update, MeAboutViewController::kRedDotTag));
    tap(update);
    // The dot goes and the mark becomes "0" at the tap, before the check answers.
    EXPECT_FALSE(tide::viewWithTag(update, MeAboutViewController::kRedDotTag));
    EXPECT_EQ(stored("verSionUpddataHongDian"), QString("0"));
    ASSERT_TRUE(waitFor([] { return tide::AlertView::current() != nullptr; }));
    clearAlerts();

    meNav()->popViewController(false);
    // Back on the tab, both dots are gone, so they follow the cleared mark.
    EXPECT_FALSE(tide::viewWithTag(fourth, AnimateTabbarView::kRedDotTag));
    EXPECT_FALSE(tide::viewWithTag(me->mainTableView()->cellForRow({1, 2})->contentView(),
                                   MeViewController::kRedDotTag));
}

TEST_F(MeTab, ConsumesAUserCentrePushUntilItFirstDisappears)
{
    MeViewController *me = openTab();
    ASSERT_TRUE(me);
    // The tab watches app activation while it is shown.
    EXPECT_TRUE(me->isObservingActivation());

    // A type "4" payload is the one this tab takes. Resigning and becoming active again fires the
    // activation handling, which clears the payload and logs one GetPush for this screen.
    app->setPushData(payload("4"));
    tide::PhoneApp::instance().resignActive();
    tide::PhoneApp::instance().becomeActive();
    EXPECT_FALSE(app->pushData().has_value());
    EXPECT_EQ(getPushEvents("MeViewController"), 1);
    for (const QJsonObject &e : tide::AnalyticsKit::events()) {
        if (e["id"].toString() == "GetPush") {
            EXPECT_EQ(e["attributes"].toObject()["__ct__"].toString(), "1");
        }
    }

    // A payload for another screen is left for it.
    app->setPushData(payload("2"));
    // Calls the push handler directly; it leaves a type "2" payload alone and logs nothing.
    me->handdlePush();
    EXPECT_TRUE(app->pushData().has_value());
    EXPECT_EQ(getPushEvents("MeViewController"), 1);

    // Once the tab has gone, the delegate selects it again but nobody here
    // consumes the payload.
    tap(app->Animatetabbar()->firstBtn());
    advance(500);
    EXPECT_FALSE(me->isObservingActivation());
    app->setPushData(payload("4"));
    tide::PhoneApp::instance().resignActive();
    tide::PhoneApp::instance().becomeActive();
    // Index 3 is the fourth tab, counting from zero. It is selected again, but the payload stays
    // and the event count stays at 1.
    EXPECT_EQ(app->tabBar()->selectedIndex(), 3);
    EXPECT_TRUE(app->pushData().has_value());
    EXPECT_EQ(getPushEvents("MeViewController"), 1);
}

TEST_F(MeTab, ShareNeedsAPlatformAndFillsThePageAsRepliesArrive)
{
    MeViewController *me = openTab();
    ASSERT_TRUE(me);
    // No social platform on this machine.
    tapRow(me, 1, 0);
    advance(600);
    ASSERT_TRUE(tide::AlertView::current());
    EXPECT_EQ(tide::AlertView::current()->message(), "未检测到可分享平台。");
    EXPECT_EQ(tide::AlertView::current()->buttonTitles(), QStringList({"我知道了"}));
    EXPECT_EQ(topPage(), me);
    clearAlerts();
    settleRequests();
    EXPECT_EQ(countRequests("getSpreadRanks") + countRequests("getSpreadRecords") + countRequests("getMyRank"), 0);

    // Recording "weixin" as installed lets the share page open.
    tide::Settings::instance().set("kits/installed", "weixin");
    tapRow(me, 1, 0);
    advance(600);
    auto *share = qobject_cast<MeShareViewController *>(topPage());
    // The top page's class name is streamed with a failure to show what opened instead.
    ASSERT_TRUE(share) << (topPage() ? topPage()->metaObject()->className() : "none");
    ASSERT_TRUE(waitFor([&] { return !share->SpeadRankArray().isEmpty() && !share->MYSpeadArray().isEmpty(); }));
    EXPECT_GE(share->beginNumSpeadrank(), 10);
    // The user's own rank comes in its own reply, so it is awaited separately.
    ASSERT_TRUE(waitFor([&] { return share->myExpendRank().ranknoData == QString("12"); }));
    EXPECT_FALSE(share->SpeadRankArray().isEmpty());
    EXPECT_GE(countRequests("getSpreadRanks"), 1);
    EXPECT_GE(countRequests("getSpreadRecords"), 1);
    EXPECT_GE(countRequests("getMyRank"), 1);
}

TEST_F(MeTab, FeedbackThanksTheUserOverTheTab)
{
    MeViewController *me = openTab();
    ASSERT_TRUE(me);
    tapRow(me, 1, 1);
    advance(600);
    auto *opinion = qobject_cast<MeOpinionViewController *>(topPage());
    ASSERT_TRUE(opinion);
    ASSERT_TRUE(opinion->doTransferMsg());
    // Calls the page's callback directly with some text, as if it had been submitted.
    opinion->doTransferMsg()(QStringLiteral("hello there"));
    // The HUD is not made at once; after 16 ms it sits on the navigation view, then it is hidden
    // again within 1500 ms.
    EXPECT_FALSE(me->HUD());
    advance(16);
    ASSERT_TRUE(me->HUD());
    EXPECT_EQ(me->HUD()->parentWidget(), meNav()->view());
    EXPECT_EQ(me->HUD()->labelText(), "感谢您的意见！");
    EXPECT_EQ(me->HUD()->mode(), tide::ProgressHUD::CustomView);
    EXPECT_TRUE(me->HUD()->isShowing());
    advance(1500);
    EXPECT_FALSE(me->HUD() && me->HUD()->isShowing());
}

namespace {

// How many pixels of the picture lie within a small distance of the colour.
int pixelsNear(const QImage &image, const QColor &colour, int tolerance = 28)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The distance is the sum of the red, green and blue differences: with the default
            // tolerance of 28, a pixel of (250, 250, 250) is 15 from white and counts.
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue())
                <= tolerance)
                ++n;
        }
    return n;
}

} // namespace

TEST_F(MeTab, TheSignInTextIsPaintedInTheColourOfItsState)
{
    MeViewController *me = openTab();
    ASSERT_TRUE(me);
    ASSERT_TRUE(waitFor([&] { return me->mainTableView()->indexPaths().size() == 5; }));
    QLabel *label = me->signView()->numLabel();
    // The button with the label on it, inside its edges.
    const auto painted = [&] {
        const QImage image = tide::test::grabWidget(me->signView()->SignBtn());
        // The crop is 4 points times the pixel ratio, so at ratio 2 it takes 8 pixels off each
        // side and leaves out the button's edges.
        const int inset = int(4 * image.devicePixelRatio());
        return image.copy(image.rect().adjusted(inset, inset, -inset, -inset));
    };
    const QColor signing("#eab6b2");
    const QColor black(Qt::black);
    // The button's own picture behind the text has none of these colours.
    const QImage bare = [&] {
        const QString text = label->text();
        label->setText(QString());
        const QImage image = painted();
        label->setText(text);
        return image;
    }();
    ASSERT_EQ(pixelsNear(bare, Qt::white), 0);
    ASSERT_EQ(pixelsNear(bare, signing), 0);

    // Not signed: white text, nothing dark.
    EXPECT_EQ(label->text(), "签到(3)");
    EXPECT_GT(pixelsNear(painted(), Qt::white), 40);
    // A tolerance of 120 also catches dark greys, so no dark text may appear at all.
    EXPECT_EQ(pixelsNear(painted(), black, 120), 0);

    // Signing: the text in its own colour.
    addFault("doSignIn=hold");
    tap(me->signView()->SignBtn());
    EXPECT_EQ(label->text(), "正在签到...");
    EXPECT_GT(pixelsNear(painted(), signing), 40);
    EXPECT_EQ(pixelsNear(painted(), Qt::white), 0);
    EXPECT_EQ(pixelsNear(painted(), black, 120), 0);
    releaseHeld("doSignIn");

    // Signed: white again.
    ASSERT_TRUE(waitFor([] { return tide::AlertView::current() != nullptr; }));
    tide::AlertView::current()->pressButton(0);
    EXPECT_EQ(label->text(), "已签到(4次)");
    // Signed, the text is white again and none of the signing colour is left.
    EXPECT_GT(pixelsNear(painted(), Qt::white), 40);
    EXPECT_EQ(pixelsNear(painted(), signing), 0);
}
