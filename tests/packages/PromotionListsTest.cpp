// The list of further promotions and the recommendations screen.
#include "PackagesTestSupport.h"

#include "common/MyNavgationView.h"
#include "navigation/BrowserViewController.h"
#include "packages/PromotionPicture.h"
#include "packages/RecommendActiyTableViewCell.h"
#include "packages/RecommendViewController.h"
#include "packages/TheMoreRecommandVC.h"
#include "platform/services/SystemBrowser.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/View.h"
#include "store/BVDataUsageDB.h"
#include "store/UsersActionsDatas.h"

using namespace packagestest;

namespace {

// Builds a stored promotion in which only the code, type, end date, order way and order code vary;
// the name is the code with a fixed prefix.
ManageDatasPort stored(const QString &pcode, const QString &ptype, const QString &enddate, const QString &way = "1",
                       const QString &code = "JYB5")
{
    ManageDatasPort p;
    p.managepcode = pcode;
    p.managepname = "活动" + pcode;
    p.manageptype = ptype;
    p.manageOrderway = way;
    p.manageOrdercode = code;
    p.manageBegindate = "2024年03月01日";
    // Callers pass end dates both in the 2024年04月01日 form and as yyyy-MM-dd HH:mm:ss, and
    // sometimes empty.
    p.manageEnddate = enddate;
    p.managesequencing = "1";
    p.managereleasedate = "2024-03-01 10:00:00";
    p.managepicaddress = "http://127.0.0.1:1/none.png";
    return p;
}

QStringList codes(const QList<ManageDatasPort> &list)
{
    QStringList out;
    // A missing code becomes an empty string, so positions still match the list.
    for (const ManageDatasPort &p : list)
        out << p.managepcode.value_or("");
    return out;
}

} // namespace

class PromotionLists : public PackagesTest
{
protected:
    void SetUp() override
    {
        PackagesTest::SetUp();
        // Every test of this fixture starts with the tab open and its first downloads answered.
        openPackagesTab();
    }

    TheMoreRecommandVC *openTheMore()
    {
        tab()->theMoreBtnClick();
        auto *page = qobject_cast<TheMoreRecommandVC *>(topPage());
        EXPECT_TRUE(page);
        // Its first refresh answered.
        EXPECT_TRUE(runUntil([&] { return requestsOf("getpromotionlist").size() == 2; }));
        // The condition never holds, so the full 300 ms pass and the rows get laid out.
        runUntil([] { return false; }, 300);
        return page;
    }
};

TEST_F(PromotionLists, TheMoreListsEveryY0PromotionAndRoutesATappedOne)
{
    // An expired promotion of type Y0 is listed too; other types are not.
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    ASSERT_TRUE(db.insertrecommandTableWithmanageData(stored("OLD1", "Y0", "2020年01月01日")));
    ASSERT_TRUE(db.insertrecommandTableWithmanageData(stored("KY1", "Y", "2099年01月01日")));
    TheMoreRecommandVC *page = openTheMore();
    ASSERT_TRUE(page);
    QStringList listed = codes(page->rows());
    listed.sort();
    // Sorted because the row order is not under test: the portal's three Y0 promotions plus the
    // expired OLD1, without the type-Y KY1.
    EXPECT_EQ(listed, QStringList({"HD2001", "HD2002", "HD2003", "OLD1"}));
    ASSERT_EQ(page->visibleCells().size(), 4);
    EXPECT_EQ(page->visibleCells()[0]->labelMessage()->text(), page->rows()[0].managepname.value_or(""));
    // Rows are 70 high, so the second one starts at 70.
    EXPECT_EQ(tide::frame(page->visibleCells()[1]).top(), 70);
    const QJsonObject sent = payloadOf(requestsOf("getpromotionlist").last());
    // The refresh asks for type Y since the time kept under "lastUpdateRecomandY".
    EXPECT_EQ(sent["record"].toArray()[0].toObject()["updatetype"].toString(), "Y");
    EXPECT_EQ(sent["record"].toArray()[0].toObject()["lastupdatetime"].toString(),
              shelltest::stored("lastUpdateRecomandY").value_or(""));

    // The header lets go 2 s after the pull.
    advance(2100);
    EXPECT_FALSE(page->refreshHeader()->isRefreshing());
    screenshot("the-more");

    // A row of order way 1: confirmation, then the order of its code.
    int dx9 = -1;
    // Found by code, since the rows' order was not fixed above.
    for (int i = 0; i < page->rows().size(); ++i)
        if (page->rows()[i].managepcode == tide::Text("HD2001"))
            dx9 = i;
    ASSERT_GE(dx9, 0);
    tap(page->visibleCells()[dx9]);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->tag(), 333);
    // Button 1 confirms; only then is the order sent, carrying the promotion's order code.
    press(1);
    ASSERT_TRUE(runUntil([&] { return requestsOf("OrderBusiness").size() == 1; }));
    EXPECT_EQ(payloadOf(requestsOf("OrderBusiness").first())["code"].toString(), "DX9");
    // The order goes through; its success alert follows 2 s after the reply.
    ASSERT_TRUE(waitFor([&] { return countEvents("SuccessOrder") == 1; }));
    EXPECT_FALSE(alert());
    advance(2100);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "订购成功！");
    EXPECT_EQ(alert()->tag(), 102);
    // Button 0 dismisses, and no further alert follows.
    press(0);
    EXPECT_FALSE(alert());
}

TEST_F(PromotionLists, RowsArePartedByAHalfPointLine)
{
    TheMoreRecommandVC *page = openTheMore();
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->visibleCells().isEmpty());
    RecommendActiyTableViewCell *cell = page->visibleCells()[0];
    // At a pixel ratio of 2 the 70-point row spans device rows 0 to 139, so the half-point line
    // fills only row 139.
    ASSERT_EQ(tide::frame(cell).height(), 70);
    const QImage image = tide::test::grabWidget(cell);
    ASSERT_EQ(image.devicePixelRatio(), 2);
    // Device rows 139 (y 69.5 to 70) and above it, at a column clear of the
    // picture and the texts.
    const int x = image.width() - 4;
    EXPECT_EQ(image.pixelColor(x, 139), QColor("#e0e0e0"));
    EXPECT_EQ(image.pixelColor(x, 138), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(x, 137), QColor(Qt::white));
    // Column 0 is checked as well, so the line runs from the cell's left edge.
    EXPECT_EQ(image.pixelColor(0, 139), QColor("#e0e0e0"));
}

TEST_F(PromotionLists, TheMoreConsumesAPushOfTypeOneWhileItListens)
{
    TheMoreRecommandVC *page = openTheMore();
    ASSERT_TRUE(page);
    // The baseline for the refreshes counted below.
    const int refreshes = int(requestsOf("getpromotionlist").size());
    // A type 2 push is offered first, then a type 1; afterwards the push data is empty and only
    // one GetPush with this jiemian was logged.
    for (const char *type : {"2", "1"}) {
        PushActionDatas push;
        push.typeData = QString::fromLatin1(type);
        app->setPushData(push);
        page->handdlePush();
    }
    EXPECT_FALSE(app->pushData());
    EXPECT_EQ(countEvents("GetPush", "FlowViewController"), 1);

    // Becoming active refreshes the list.
    tide::PhoneApp::instance().resignActive();
    tide::PhoneApp::instance().becomeActive();
    EXPECT_TRUE(runUntil([&] { return requestsOf("getpromotionlist").size() > refreshes; }));

    // Once covered by another page it listens no more.
    packagesStack()->pushViewController(new TheMoreRecommandVC, false);
    settleTransitions();
    // The pushed page's own first refresh brings the count to two above the baseline.
    EXPECT_TRUE(runUntil([&] { return requestsOf("getpromotionlist").size() == refreshes + 2; }));
    const int before = int(requestsOf("getpromotionlist").size());
    tide::PhoneApp::instance().resignActive();
    tide::PhoneApp::instance().becomeActive();
    // Only the new page on top heard it.
    EXPECT_TRUE(runUntil([&] { return requestsOf("getpromotionlist").size() == before + 1; }));
    // Another 500 ms with no further request shows the covered page stayed silent.
    runUntil([] { return false; }, 500);
    EXPECT_EQ(requestsOf("getpromotionlist").size(), before + 1);
}

TEST(PromotionPicture, EscapesAreRemovedAndBadOnesGiveNoAddress)
{
    EXPECT_EQ(tide::unescapedPictureAddress(QString("http://a.example/%E5%9B%BE.png")),
              tide::Text("http://a.example/图.png"));
    // %FF does not decode to valid UTF-8, so no address results; no input gives none either.
    EXPECT_EQ(tide::unescapedPictureAddress(QString("http://a.example/%FF.png")), std::nullopt);
    EXPECT_EQ(tide::unescapedPictureAddress(std::nullopt), std::nullopt);
}

TEST(RecommendLists, FiledByTheFirstLetterOfTheirTypeWhileNotEnded)
{
    // With now at 2024-03-15 10:00:00, Y1 ends exactly then and stays, so not ended includes
    // equality; A2 ended a second earlier and drops out. P1 has no end date and is kept; K0, empty
    // and "(null)" types land in none of the three lists.
    const QDateTime now = QDateTime::fromString("2024-03-15 10:00:00", "yyyy-MM-dd HH:mm:ss");
    const QList<ManageDatasPort> current = {
        stored("Y1", "Y0", "2024-03-15 10:00:00"), stored("Y2", "Y", "2024年04月01日"),
        stored("A1", "A", "2024-04-01 00:00:00"),  stored("A2", "A", "2024-03-15 09:59:59"),
        stored("P1", "P2", ""),                    stored("K1", "K0", "2024-04-01 00:00:00"),
        stored("E1", "", "2024-04-01 00:00:00"),   stored("N1", "(null)", "2024-04-01 00:00:00")};
    const RecommendViewController::Lists lists = RecommendViewController::buildLists(current, now);
    EXPECT_EQ(codes(lists.Y), QStringList({"Y1", "Y2"}));
    EXPECT_EQ(codes(lists.A), QStringList({"A1"}));
    EXPECT_EQ(codes(lists.P), QStringList({"P1"}));
}

class Recommendations : public PromotionLists
{
protected:
    RecommendViewController *open()
    {
        auto *page = new RecommendViewController;
        // Pushed without animation and then settled, so the page is on top at once.
        packagesStack()->pushViewController(page, false);
        settleTransitions();
        return page;
    }
};

TEST_F(Recommendations, FirstRefreshShowsTheContentListAndPushesOpenPromotions)
{
    RecommendViewController *page = open();
    // The page starts on list 1, whose refresh asks for type A.
    EXPECT_EQ(page->selectedList(), 1);
    ASSERT_TRUE(runUntil([&] { return !page->displayed().isEmpty(); }));
    EXPECT_EQ(codes(page->displayed()), QStringList({"HD3001", "HD3002"}));
    EXPECT_EQ(payloadOf(requestsOf("getpromotionlist").last())["record"].toArray()[0].toObject()["updatetype"].toString(),
              "A");
    ASSERT_EQ(page->visibleCells().size(), 2);
    // With the first row at the top, the second starts 145 points down.
    EXPECT_EQ(tide::frame(page->visibleCells()[1]).top(), 145);
    // The tab bar sits along the bottom of the 320 by 568 screen, 49 high.
    EXPECT_EQ(tide::frame(app->Animatetabbar()), QRectF(0, 568 - 49, 320, 49));
    int views = 0;
    // The user-actions row whose cfunidData is "4" counts this page's views in clicksData; the
    // last such row wins.
    for (const UsersActionsDatas &row :
         BVDataUsageDB::sharedBVDataUsageDB().queryuserActionsTable().value_or(QList<UsersActionsDatas>()))
        if (row.cfunidData == tide::Text("4"))
            views = tide::intValue(row.clicksData.value_or(""));
    EXPECT_EQ(views, 1);
    EXPECT_FALSE(page->navigationController()->navigationBar()->backButton());
    advance(2100);
    screenshot("recommendations");

    // Content opens in the in-app browser without animation.
    tap(page->visibleCells()[0]);
    auto *browser = qobject_cast<BrowserViewController *>(topPage());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->browserDatas()->managepcode, tide::Text("HD3001"));
    // Popped without animation to return to the recommendations page.
    packagesStack()->popViewController(false);
    settleTransitions();

    // A push of type 3 with detail type 0 routes the promotion it names;
    // one with an unknown code opens nothing and is cleared.
    PushActionDatas push;
    push.typeData = "3";
    push.detailTypeData = "0";
    push.codeData = "NOSUCH";
    app->setPushData(push);
    page->handdlePush();
    // An unknown code still clears the push and switches the list and segment to 0, but opens no
    // page.
    EXPECT_FALSE(app->pushData());
    EXPECT_EQ(page->selectedList(), 0);
    EXPECT_EQ(page->segment()->selectedSegmentIndex(), 0);
    EXPECT_EQ(topPage(), page);
    push.codeData = "HD1002";
    app->setPushData(push);
    page->handdlePush();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->tag(), 333);
    // Each of the two pushes was logged once under both jiemian values.
    EXPECT_EQ(countEvents("GetPush", "RecommendViewController"), 2);
    EXPECT_EQ(countEvents("GetPush", "benefitsDetail"), 2);
    // Dismisses the confirmation so nothing is left on screen.
    press(0);
}

TEST_F(Recommendations, ApplicationsOpenInTheSystemBrowser)
{
    RecommendViewController *page = open();
    ASSERT_TRUE(runUntil([&] { return !page->displayed().isEmpty(); }));
    // Switches to list 2, whose stored rows show before its download answers.
    page->valueChanged(2);
    ASSERT_TRUE(runUntil([&] { return codes(page->displayed()) == QStringList({"HD4001", "HD4002"}); }));
    // The stored list shows at once; its download then lays the rows out
    // anew. The tap waits for it, so that its row is not replaced under the
    // finger.
    ASSERT_TRUE(tide::test::waitForQuietNetwork());
    ASSERT_EQ(codes(page->displayed()), QStringList({"HD4001", "HD4002"}));
    ASSERT_EQ(page->visibleCells().size(), 2);
    screenshot("recommendations-applications");
    // Cleared so that the only record is the tap's, whose address ends in /pay.html.
    tide::SystemBrowser::clearRecord();
    tap(page->visibleCells()[1]);
    ASSERT_EQ(tide::SystemBrowser::record().size(), 1);
    EXPECT_TRUE(tide::SystemBrowser::record()[0].url.toString().endsWith("/pay.html"));
}
