// The share and invite page: its rows from the portal's ranking and the
// tab's lists, paging, switching lists, the texts, and sharing through the
// sharing kit.
#include "SharePagesFixture.h"
#include "TimeSteps.h"

#include "common/IconButton.h"
#include "common/InvateAndRankSeg.h"
#include "common/NSStringAddition.h"
#include "common/UIImageAddtion.h"
#include "platform/Settings.h"
#include "platform/disk/JsonLines.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/ShareKit.h"
#include "platform/services/ShareSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/View.h"
#include "usercentre/GetSharePatform.h"
#include "usercentre/MeShareViewController.h"
#include "usercentre/ShareTableView.h"
#include "usercentre/SpreadRankCell.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

using namespace sharepagestest;

namespace {

// Builds one ranking entry from its three display strings: rank, phone and invite count.
expendRankDatas rankRow(const QString &rank, const QString &tel, const QString &count)
{
    expendRankDatas r;
    r.ranknoData = rank;
    r.usertelData = tel;
    r.spreadnumData = count;
    return r;
}

// Makes count ranking rows starting at index from. Row i gets rank i+1, the phone 1380000 followed
// by i padded to four digits, and 100-i invites; for i = 3 that gives "4", "13800000003" and "97".
QList<expendRankDatas> rankRows(int from, int count)
{
    QList<expendRankDatas> rows;
    for (int i = from; i < from + count; ++i)
        rows << rankRow(QString::number(i + 1), QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0')), QString::number(100 - i));
    return rows;
}

// Builds an own-rank entry with only the rank and total set.
MyExpendRankDatas ownRank(const QString &rank, const QString &total)
{
    MyExpendRankDatas r;
    r.ranknoData = rank;
    r.totalnum = total;
    return r;
}

// Returns null when the row has no cell or its cell is not a SpreadRankCell.
SpreadRankCell *cellOf(ShareTableView *table, int row)
{
    return qobject_cast<SpreadRankCell *>(table->cellForRow(row));
}

// Returns the rank, phone and invite-count texts, or an empty list when the row has no rank cell.
// Because of that, value(0) on a missing row yields an empty string.
QStringList rowTexts(ShareTableView *table, int row)
{
    SpreadRankCell *cell = cellOf(table, row);
    if (!cell)
        return {};
    return {cell->paiMingLabel()->text(), cell->haoMaLabel()->text(), cell->yaoQingRenShuLabel()->text()};
}

// A row counts as medalled when its cell holds an ImageView named "medal" anywhere among its
// descendants.
bool hasMedal(ShareTableView *table, int row)
{
    return table->cellForRow(row) && table->cellForRow(row)->findChild<tide::ImageView *>(QStringLiteral("medal"));
}

class SharePage : public SharePagesTest
{
protected:
    // A page filled the way the tab fills it, its own first loads refused
    // by the portal so that only the tab's lists show.
    MeShareViewController *openWithoutOwnLoads()
    {
        // The faults make the portal refuse these two methods with code 11, so the page's own
        // loads bring no rows.
        addFault("getSpreadRanks=code:11@1");
        addFault("getMyRank=code:11@1");
        auto *page = new MeShareViewController;
        // An index of 0 matches a tab that has not yet counted its first page.
        page->setBeginNumSpeadrank(0);
        push(page);
        // Waits until each own load has gone out exactly once, so the settling below covers both
        // refusals.
        EXPECT_TRUE(waitFor([&] { return requestsOf("getMyRank").size() == 1 && requestsOf("getSpreadRanks").size() == 1; }));
        settleReplies();
        return page;
    }
    // Lets the replies of every request sent so far be handled.
    void settleReplies()
    {
        // A network that never goes quiet fails the test, but events are still processed so that
        // queued reply handlers run.
        EXPECT_TRUE(tide::test::waitForQuietNetwork()) << "a request is still under way";
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(SharePage, OwnFirstLoadsShowOwnRowThenTheRankingWithMedals)
{
    auto *page = new MeShareViewController;
    push(page);
    ShareTableView *table = page->speadRankTable();
    ASSERT_TRUE(table);
    // Eleven rows means the own row at index 0 followed by the ten ranking rows of the first page.
    ASSERT_TRUE(waitFor([&] { return table->numberOfRows() == 11 && !page->myExpendRank().ranknoData.isEmpty(); }));

    const QJsonObject own = requestsOf("getMyRank").first().toObject()["json"].toObject();
    // Both calls send ranktype 1. Only the ranking call adds indexes, here 0 to 10 for the first
    // page.
    EXPECT_EQ(own, (QJsonObject{{"usertel", phone}, {"ranktype", "1"}}));
    const QJsonObject first = requestsOf("getSpreadRanks").first().toObject()["json"].toObject();
    EXPECT_EQ(first, (QJsonObject{{"usertel", phone}, {"ranktype", "1"}, {"beginindex", "0"}, {"endindex", "10"}}));

    EXPECT_EQ(table->headerTitles(), (QStringList{"光荣榜", "手机号码", "邀请人数"}));
    // The own row masks the middle four digits of the phone; the ranking rows show it in full.
    EXPECT_EQ(rowTexts(table, 0), (QStringList{"12", "139****1234", "6"}));
    EXPECT_FALSE(hasMedal(table, 0));
    // The top three ranks sit in rows 1 to 3. A medal takes the place of the rank text, so their
    // rank label is empty.
    for (int row = 1; row <= 3; ++row) {
        EXPECT_TRUE(hasMedal(table, row)) << row;
        EXPECT_EQ(rowTexts(table, row).value(0), "") << row;
    }
    EXPECT_EQ(rowTexts(table, 1), (QStringList{"", "13857100288", "128"}));
    EXPECT_EQ(rowTexts(table, 4), (QStringList{"4", "13989461023", "66"}));
    EXPECT_FALSE(hasMedal(table, 4));
    // Ranking cells have a fixed height of 36.
    EXPECT_EQ(table->cellForRow(1)->height(), 36);
    EXPECT_TRUE(table->isVisible());
    // Only the ranking table shows at first; the invitation list stays hidden until its segment is
    // chosen.
    EXPECT_FALSE(page->mySpeadTable()->isVisible());
    screenshot("share-page-ranking");
}

TEST_F(SharePage, RowsFollowTheOwnRankAndTheRankingList)
{
    MeShareViewController *page = openWithoutOwnLoads();
    ShareTableView *table = page->speadRankTable();
    // Nothing arrived yet: no rows, not even the own one.
    page->setMyExpendRank(ownRank("7", "3"));
    // Setting the own rank alone builds no rows; a ranking list must arrive before anything is
    // shown.
    EXPECT_EQ(table->numberOfRows(), 0);

    // An own rank and an empty list: the own row alone, masked.
    page->setSpeadRankArray({});
    // With an empty ranking list, the own row becomes the only row.
    ASSERT_EQ(table->numberOfRows(), 1);
    EXPECT_EQ(rowTexts(table, 0), (QStringList{"7", "139****1234", "3"}));

    // An empty own rank and five rows: medals on 0 to 2, ranks on 3 and 4.
    for (const QString &empty : {QString(), QStringLiteral("(null)"), QStringLiteral("  ")}) {
        page->setMyExpendRank(ownRank(empty, QString()));
        page->setSpeadRankArray(rankRows(0, 5));
        ASSERT_EQ(table->numberOfRows(), 5) << empty.toStdString();
        EXPECT_TRUE(hasMedal(table, 0) && hasMedal(table, 1) && hasMedal(table, 2));
        EXPECT_FALSE(hasMedal(table, 3) || hasMedal(table, 4));
        // Row 3 holds rank 4, the first rank without a medal. rankRows gives index 3 the phone
        // 13800000003 and 100-3 = 97 invites.
        EXPECT_EQ(rowTexts(table, 3), (QStringList{"4", "13800000003", "97"}));
        EXPECT_EQ(rowTexts(table, 4).value(0), "5");
    }
}

TEST_F(SharePage, PagingAsksForTheNextPageAndAppendsIt)
{
    MeShareViewController *page = openWithoutOwnLoads();
    // The tab's first page arrives.
    page->setSpeadRankArray(rankRows(0, 10));
    // Mimics the tab moving the paging index on by one page of ten after it hands over its rows.
    page->setBeginNumSpeadrank(page->beginNumSpeadrank() + 10);
    EXPECT_EQ(page->beginNumSpeadrank(), 10);

    // Advancing the test clock ends the footer's running refresh, so the pull below starts a new
    // one.
    advance(2000); // the footer's first refresh ends
    ASSERT_FALSE(page->footer()->isRefreshing());
    page->footer()->beginRefreshing();
    // The portal's next page adds five rows, for 15 in all.
    ASSERT_TRUE(waitFor([&] { return page->SpeadRankArray().size() == 15; }));
    QJsonObject asked = requestsOf("getSpreadRanks").last().toObject()["json"].toObject();
    // The pull asks for places 10 to 20, starting where the held rows end.
    EXPECT_EQ(asked["beginindex"], "10");
    EXPECT_EQ(asked["endindex"], "20");
    // After the append, the page moves the index on by ten to 20.
    EXPECT_EQ(page->beginNumSpeadrank(), 20);
    EXPECT_EQ(page->SpeadRankArray().at(10).usertelData, "13735870055") << "the portal's 11th inviter follows the tab's rows";
    EXPECT_EQ(page->speadRankTable()->numberOfRows(), 15);
    // The footer keeps refreshing until the clock is advanced again.
    EXPECT_TRUE(page->footer()->isRefreshing());
    advance(2000);
    EXPECT_FALSE(page->footer()->isRefreshing());

    // An empty page changes nothing; the next pull asks for the same page.
    page->footer()->beginRefreshing();
    // A third request shows the pull has gone out; the portal answers it with no rows.
    ASSERT_TRUE(waitFor([&] { return requestsOf("getSpreadRanks").size() == 3; }));
    settleReplies();
    // The index did not move after the empty page, so the same start of 20 is requested again.
    EXPECT_EQ(requestsOf("getSpreadRanks").last().toObject()["json"].toObject()["beginindex"], "20");
    EXPECT_EQ(page->SpeadRankArray().size(), 15);
    EXPECT_EQ(page->beginNumSpeadrank(), 20);
}

TEST_F(SharePage, OneRankingRowNeverAsksForMore)
{
    MeShareViewController *page = openWithoutOwnLoads();
    page->setSpeadRankArray(rankRows(0, 1));
    advance(2000);
    // The request count is compared before and after the pull: with a single ranking row, the
    // footer pull must send nothing.
    const int before = requests().size();
    page->footer()->beginRefreshing();
    settleReplies();
    EXPECT_EQ(requests().size(), before);
}

TEST_F(SharePage, LateFirstPageKeepsAppendedRowsAndIndexFollowsRows)
{
    MeShareViewController *page = openWithoutOwnLoads();
    // The tab's first page failed: the index is still 0 when the page's own
    // first page has arrived, so the first pull asks for places 0 to 10 again;
    // they fill their own places instead of being repeated.
    page->setSpeadRankArray(rankRows(0, 10));
    advance(2000);
    page->footer()->beginRefreshing();
    // The refreshed first page fills places 0 to 9 instead of being appended, so the size stays 10
    // while the index reaches 10.
    ASSERT_TRUE(waitFor([&] { return page->beginNumSpeadrank() == 10; }));
    EXPECT_EQ(page->SpeadRankArray().size(), 10);
    // The portal's rows replace the tab's rows at those same places.
    EXPECT_EQ(page->SpeadRankArray().at(0).usertelData, "13857100288");

    advance(2000);
    page->footer()->beginRefreshing();
    ASSERT_TRUE(waitFor([&] { return page->SpeadRankArray().size() == 15; }));

    // The tab's first page comes back last: the appended rows stay, and its
    // "+10" cannot move the index past the rows held.
    page->setSpeadRankArray(rankRows(0, 10));
    page->setBeginNumSpeadrank(page->beginNumSpeadrank() + 10);
    // The late page replaces the first ten places but keeps the five appended rows, giving 10 + 5
    // = 15.
    EXPECT_EQ(page->SpeadRankArray().size(), 15);
    EXPECT_EQ(page->SpeadRankArray().at(0).usertelData, "13800000000");
    EXPECT_EQ(page->SpeadRankArray().at(14).usertelData, "13757006688");
    // The index ends at 20 rather than 20 + 10 = 30, because the tab's +10 does not push it
    // further.
    EXPECT_EQ(page->beginNumSpeadrank(), 20);
}

TEST_F(SharePage, SwitchingListsSendsNothingAndKeepsTheRanking)
{
    MeShareViewController *page = openWithoutOwnLoads();
    page->setSpeadRankArray(rankRows(0, 10));
    page->setBeginNumSpeadrank(10);
    MySpreadDatas a;
    a.phonenoData = "13857106611";
    a.stateData = "1";
    a.statedescData = "已激活";
    MySpreadDatas b = a;
    b.phonenoData = "13588020419";
    b.stateData = "0";
    b.statedescData = "待激活";
    // Two invitation rows, with states 1 and 0, feed the second list.
    page->setMYSpeadArray({a, b});
    const int before = requests().size();

    // Tapping the second segment sets showTag to 1 and swaps which table is visible.
    tap(page->segment()->segmentButton(1));
    EXPECT_EQ(page->showTag(), 1);
    EXPECT_FALSE(page->speadRankTable()->isVisible());
    ShareTableView *mine = page->mySpeadTable();
    ASSERT_TRUE(mine->isVisible());
    EXPECT_EQ(mine->headerTitles(), (QStringList{"手机号码", "邀请状态", "邀请描述"}));
    ASSERT_EQ(mine->numberOfRows(), 2);
    // Invitation rows show the phone unmasked, the raw state code and the state text.
    EXPECT_EQ(rowTexts(mine, 1), (QStringList{"13588020419", "0", "待激活"}));
    // Invitation cells use the 13-point system font for the phone.
    EXPECT_EQ(cellOf(mine, 0)->haoMaLabel()->font(), tide::Fonts::system(13));
    screenshot("share-page-invitations");

    tap(page->segment()->segmentButton(0));
    EXPECT_EQ(page->showTag(), 0);
    EXPECT_TRUE(page->speadRankTable()->isVisible());
    EXPECT_EQ(page->SpeadRankArray().size(), 10);
    EXPECT_EQ(page->beginNumSpeadrank(), 10);
    settleReplies();
    // Switching lists back and forth keeps the ranking rows and index as they were and sends no
    // request.
    EXPECT_EQ(requests().size(), before);
}

TEST_F(SharePage, PageTextCarriesTheInvitationCodeAndDownloadAddress)
{
    // The download address in the page text is the store page URL from settings.
    const QString address = tide::Settings::instance().storePageUrl().toString();
    ASSERT_TRUE(address.contains("/us/app/id"));
    {
        auto *page = new MeShareViewController;
        push(page);
        // The invitation code is derived from the subscriber's phone and must not be empty for
        // this check.
        const QString code = NSStringAddition::getExpendCodeFromIPhoneNumber(phone);
        ASSERT_FALSE(code.isEmpty());
        EXPECT_EQ(page->pageTextLabel()->text(),
                  "分享潮汐助手下载链接，可参与优惠活动。    详情请关注精彩推荐促销活动。  我的邀请码：" + code + " 。下载地址：" + address);
        // The first page is popped before the stored key changes, so the next page is built
        // afresh.
        nav()->popViewController(false);
        nav()->finishTransitions();
    }
    // Once the stored user key is emptied, the page shows no code between 我的邀请码： and the full
    // stop.
    store(QString(), "userKey");
    auto *page = new MeShareViewController;
    push(page);
    EXPECT_TRUE(page->pageTextLabel()->text().contains("我的邀请码： 。下载地址："));
}

TEST_F(SharePage, AnAcceptedInvitationEarlierHidesTheInviteButton)
{
    // With isHasedYaoQing set to 1, the page builds no invite-code button and uses the
    // ShareBarBtn.png bar image.
    store("1", "isHasedYaoQing");
    auto *page = new MeShareViewController;
    push(page);
    EXPECT_EQ(page->yaoqingma(), nullptr);
    EXPECT_EQ(page->middlebtns()->image().toImage(), tide::imageNamed("ShareBarBtn.png").toImage());
    EXPECT_TRUE(page->nowShare()->isVisible());

    // With 0, the invite button exists and is visible, and the bar uses sharebar.png.
    store("0", "isHasedYaoQing");
    auto *other = new MeShareViewController;
    push(other);
    ASSERT_TRUE(other->yaoqingma());
    EXPECT_TRUE(other->yaoqingma()->isVisible());
    EXPECT_EQ(other->middlebtns()->image().toImage(), tide::imageNamed("sharebar.png").toImage());
}

TEST_F(SharePage, SharePlatformsFollowWhatIsInstalled)
{
    struct Case
    {
        const char *installed;
        QStringList names;
    };
    // Each installed kit adds its own platforms. The last case shows that the result follows a
    // sina, weixin, qq order whatever order the setting lists them in.
    const Case cases[] = {
        {"", {}},
        {"sinaweibo", {"sina"}},
        {"weixin", {"wxsession", "wxtimeline", "wxfavorite"}},
        {"qq", {"qq", "qzone"}},
        {"qq,weixin,sinaweibo", {"sina", "wxsession", "wxtimeline", "wxfavorite", "qq", "qzone"}},
    };
    for (const Case &c : cases) {
        tide::Settings::instance().set("kits/installed", QString::fromLatin1(c.installed));
        EXPECT_EQ(GetSharePatform::getAllShrePlatForm(), c.names) << c.installed;
    }
}

TEST_F(SharePage, SharingHandsTheTextAndQrPictureToTheKitAndReportsTheResult)
{
    // Only weixin and qq are installed, so the sheet offers their five platforms.
    tide::Settings::instance().set("kits/installed", "weixin,qq");
    auto *page = new MeShareViewController;
    push(page);
    tap(page->nowShare());
    tide::ShareSheet *sheet = tide::ShareKit::instance().currentSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->platforms(), (QStringList{"wxsession", "wxtimeline", "wxfavorite", "qq", "qzone"}));
    EXPECT_EQ(sheet->shareText(), "我装了云泽潮汐助手，能帮我实时查询流量，很好用，推荐你也试试！");
    // Choosing qq writes one outbox entry and shows a success alert with no title and a single 确定
    // button.
    sheet->choose("qq");
    ASSERT_TRUE(waitFor([] { return !alertMessage().isEmpty(); }));
    EXPECT_EQ(alertMessage(), "分享成功！");
    EXPECT_EQ(alertTitle(), "");
    EXPECT_EQ(alertButtons(), QStringList{"确定"});
    const auto outbox = tide::JsonLines::readAll(tide::ShareKit::outboxFile());
    ASSERT_EQ(outbox.size(), 1);
    EXPECT_EQ(outbox[0].value("platform").toString(), "qq");
    // The picture is the QR symbol of the download address.
    const QImage picture(QFileInfo(tide::ShareKit::outboxFile()).absolutePath() + "/" + outbox[0].value("image").toString());
    // The QR image is built at size 300 from the store page URL. Both images are converted to
    // RGB32 so that a difference in format alone cannot fail the comparison.
    const QImage qr = UIImageAddtion::qrImageWithString(tide::Settings::instance().storePageUrl().toString(), 300);
    ASSERT_FALSE(qr.isNull());
    EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), qr.convertToFormat(QImage::Format_RGB32));
    clearAlerts();

    // The navigation bar's icon shares too; a cancelled share is reported
    // as not done.
    tap(page->shareIconButton());
    sheet = tide::ShareKit::instance().currentSheet();
    ASSERT_TRUE(sheet);
    // A cancelled sheet is reported with the failure alert.
    sheet->cancel();
    ASSERT_TRUE(waitFor([] { return !alertMessage().isEmpty(); }));
    EXPECT_EQ(alertMessage(), "分享失败！");
    clearAlerts();

    // Nothing installed: the buttons do nothing.
    tide::Settings::instance().set("kits/installed", "");
    tap(page->nowShare());
    // With nothing installed, tapping share opens no sheet.
    EXPECT_EQ(tide::ShareKit::instance().currentSheet(), nullptr);
}
