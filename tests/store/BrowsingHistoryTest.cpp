// The browsing history: visit rows, their icons from the site list, the
// live matching and the always-visited list of the navigation page.
#include "StoreTestUtil.h"
#include "TestSupport.h"
#include "common/NSStringAddition.h"
#include "platform/Settings.h"
#include "platform/disk/Sandbox.h"
#include "store/BVDataUsageDB.h"
#include "store/DataBaseManager.h"
#include "store/HistoryWebDatas.h"
#include "store/WebSiteListDatas.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace storetest;
using tide::Text;

namespace {

// Each test gets its own temporary sandbox. As a member it is built before SetUp runs
// checkDataBase. db is the shared store instance that every helper below writes through.
class BrowsingHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override { DataBaseManager::checkDataBase(); }
    tide::test::TempSandbox sandbox;
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();

    // n sites of type "1" with addresses http://site<i>.com, plus a group.
    void addSites(int n)
    {
        // The group row (type 2, parent 0) is written even for n = 0, which is why the case loop
        // skips this call for cases with no sites. An ASSERT failing here returns from this helper
        // only, and the test goes on.
        WebSiteListDatas group;
        group.idData = "g";
        group.typeData = "2";
        group.parent_idData = "0";
        group.urlData = "http://group.com";
        ASSERT_TRUE(db.insertDataWithWebsiteListData(group));
        for (int i = 1; i <= n; ++i)
            ASSERT_TRUE(db.insertDataWithWebsiteListData(siteAt(i, QString("http://site%1.com").arg(i))));
    }
    // The default icon is icon.png; passing Text() gives a site with no icon. Titles are 站点<i>, so
    // a filler's title shows which site it came from.
    static WebSiteListDatas siteAt(int i, const Text &url, const Text &image = QString("icon.png"))
    {
        WebSiteListDatas w;
        w.idData = QString("s%1").arg(i);
        w.typeData = "1";
        w.parent_idData = "g";
        w.titleData = QString("站点%1").arg(i);
        w.urlData = url;
        w.imageData = image;
        return w;
    }
    void addVisit(const QString &url, const Text &count, const Text &title = std::nullopt)
    {
        HistoryWebDatas h;
        h.urlData = url;
        h.countData = count;
        h.titleData = title;
        // The date is fixed, and both domains are derived from the address, so the icon look-ups
        // have domains to match.
        h.dateData = "2024-03-15 12:00:00";
        h.top_domain_nameData = NSStringAddition::getTopDomainWithUrlStr(url);
        h.domain_nameData = NSStringAddition::getDomainNameWithUrlStr(url);
        ASSERT_TRUE(db.insertDataWithHistorywebsiteData(h));
    }
};

QStringList urls(const QList<HistoryWebDatas> &list)
{
    QStringList out;
    for (const HistoryWebDatas &h : list)
        out.append(h.urlData.value_or("<absent>") + "#" + h.countData.value_or("<absent>"));
    return out;
}

TEST_F(BrowsingHistoryTest, AlwaysVisitedListFillingRules)
{
    struct Case
    {
        const char *what;
        int sites;
        QList<std::pair<QString, QString>> visits; // url, count
        QStringList want;                          // url#count
    };
    auto s = [](int i) { return QString("http://site%1.com#0").arg(i); };
    // Rules the cases pin down: at most 8 entries, stored visits first in query order, then
    // site-list fillers in site order. Fillers appear only when there are at least 8 sites, and
    // any site whose address a visit already has is skipped (site2). Case three: 3 visits plus
    // sites 1, 3, 4, 5 and 6 make 8.
    const QList<Case> cases = {
        {"no history, fewer than 8 sites: nothing", 7, {}, {}},
        {"no history, 9 sites: the first 8", 9, {}, {s(1), s(2), s(3), s(4), s(5), s(6), s(7), s(8)}},
        {"3 visits, one at the second site: the visits, then sites 1, 3 to 6",
         9,
         {{"http://a.com", "5"}, {"http://site2.com", "3"}, {"http://b.com", "2"}},
         {"http://a.com#5", "http://site2.com#3", "http://b.com#2", s(1), s(3), s(4), s(5), s(6)}},
        {"3 visits but only 7 sites: the visits alone",
         7,
         {{"http://a.com", "5"}, {"http://site2.com", "3"}, {"http://b.com", "2"}},
         {"http://a.com#5", "http://site2.com#3", "http://b.com#2"}},
        {"8 visits: the first 8, no site",
         9,
         {{"http://v1", "9"},
          {"http://v2", "8"},
          {"http://v3", "7"},
          {"http://v4", "6"},
          {"http://v5", "5"},
          {"http://v6", "4"},
          {"http://v7", "3"},
          {"http://v8", "2"}},
         {"http://v1#9", "http://v2#8", "http://v3#7", "http://v4#6", "http://v5#5", "http://v6#4", "http://v7#3",
          "http://v8#2"}},
        {"10 visits: the first 8",
         0,
         {{"http://v1", "9"},
          {"http://v2", "8"},
          {"http://v3", "7"},
          {"http://v4", "6"},
          {"http://v5", "5"},
          {"http://v6", "4"},
          {"http://v7", "3"},
          {"http://v8", "2"},
          {"http://v9", "1"},
          {"http://v0", "1"}},
         {"http://v1#9", "http://v2#8", "http://v3#7", "http://v4#6", "http://v5#5", "http://v6#4", "http://v7#3",
          "http://v8#2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both tables are cleared for each case because the sandbox lasts for the whole test.
        db.clearAll("websiteListTable");
        db.clearAll("HistoryWebsiteTable");
        if (c.sites > 0)
            addSites(c.sites);
        for (const auto &[url, count] : c.visits)
            addVisit(url, count);
        // The last case trims 10 visits to 8: the two with count "1" sort last under the
        // count-as-text order and are dropped.
        EXPECT_EQ(urls(HistoryWebDatas::getHistoryArray(db.queryHistoryTableWith())), c.want);
    }

    // No history list at all fills from the site list alone.
    addSites(9);
    EXPECT_EQ(HistoryWebDatas::getHistoryArray(std::nullopt).size(), 8);
}

TEST_F(BrowsingHistoryTest, FillerEntriesAreTextFormsOfTheSites)
{
    // Sites 1 and 2 share one address, and site 3 has no icon.
    for (int i = 1; i <= 8; ++i)
        ASSERT_TRUE(db.insertDataWithWebsiteListData(
            siteAt(i, i <= 2 ? QString("http://same.com") : QString("http://site%1.com").arg(i),
                   i == 3 ? Text() : Text("icon.png"))));
    // An empty list, not nullopt, still gets filled from the sites.
    const QList<HistoryWebDatas> list = HistoryWebDatas::getHistoryArray(QList<HistoryWebDatas>());
    ASSERT_EQ(list.size(), 8);
    // Two sites of one address both fill: only the history is checked for doubles.
    EXPECT_EQ(list[0].urlData, QString("http://same.com"));
    EXPECT_EQ(list[1].urlData, QString("http://same.com"));
    EXPECT_EQ(list[2].imageData, QString("(null)")); // no icon: the text "(null)", which counts as empty
    EXPECT_TRUE(NSStringAddition::isEmpty(list[2].imageData));
    EXPECT_EQ(list[0].idData, QString("s1"));
    EXPECT_EQ(list[0].titleData, QString("站点1"));
    // Fillers in memory carry count "0", while the seeded rows in the next test store no count at
    // all.
    EXPECT_EQ(list[0].countData, QString("0"));
    EXPECT_FALSE(list[0].dateData || list[0].top_domain_nameData || list[0].domain_nameData);
    EXPECT_EQ(rowCount("HistoryWebsiteTable"), 0); // fillers are never stored
}

TEST_F(BrowsingHistoryTest, SeedingFromTheSiteList)
{
    // Seeding returns true even when it writes nothing.
    addSites(7);
    EXPECT_TRUE(HistoryWebDatas::setHistoryWebDatasWithWebList());
    EXPECT_EQ(rowCount("HistoryWebsiteTable"), 0); // fewer than 8 sites: nothing

    db.clearAll("websiteListTable");
    addSites(10);
    EXPECT_TRUE(HistoryWebDatas::setHistoryWebDatasWithWebList());
    // Ten sites seed only the first eight, in site order.
    EXPECT_EQ(column0("select url from HistoryWebsiteTable"),
              (QList<Text>{QString("http://site1.com"), QString("http://site2.com"), QString("http://site3.com"),
                           QString("http://site4.com"), QString("http://site5.com"), QString("http://site6.com"),
                           QString("http://site7.com"), QString("http://site8.com")}));
    EXPECT_EQ(column0("select count from HistoryWebsiteTable where url = 'http://site1.com'"),
              QList<Text>{std::nullopt});

    EXPECT_TRUE(HistoryWebDatas::setHistoryWebDatasWithWebList()); // a history already: nothing more
    EXPECT_EQ(rowCount("HistoryWebsiteTable"), 8);
}

TEST_F(BrowsingHistoryTest, HistoryIsOrderedByCountAsText)
{
    // Counts compare as text, highest first: "9" > "2" > "10". Equal counts keep insertion order
    // (nine before nine2), and an absent count comes last.
    addVisit("http://ten.com", "10");
    addVisit("http://none.com", std::nullopt);
    addVisit("http://nine.com", "9");
    addVisit("http://two.com", "2");
    addVisit("http://nine2.com", "9");
    const auto list = db.queryHistoryTableWith();
    ASSERT_TRUE(list.has_value());
    QStringList got;
    for (const HistoryWebDatas &h : *list)
        got.append(*h.urlData);
    EXPECT_EQ(
        got,
        (QStringList{"http://nine.com", "http://nine2.com", "http://two.com", "http://ten.com", "http://none.com"}));
}

TEST_F(BrowsingHistoryTest, SingleLookUpsAnswerAnEmptyRecordForAnUnknownAddress)
{
    addVisit("http://www.a.com/x", "3", "页");
    const auto found = db.queryHistoryTableWithHistoryWebURLDatas("http://www.a.com/x");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->countData, QString("3"));
    EXPECT_EQ(found->domain_nameData, QString("www.a.com"));

    for (const auto &record : {db.queryHistoryTableWithHistoryWebURLDatas("http://never.com"),
                               db.queryHistoryTableWithHistoryWebURLDatas("http://www.A.com/x"),
                               db.queryHistoryTableWithHistoryWebDomaiData("never.com")}) {
        ASSERT_TRUE(record.has_value()); // an empty record, not none
        EXPECT_FALSE(record->countData || record->urlData || record->idData);
    }
    const auto byHost = db.queryHistoryTableWithHistoryWebDomaiData("www.a.com");
    ASSERT_TRUE(byHost.has_value());
    EXPECT_EQ(byHost->urlData, QString("http://www.a.com/x"));

    // Removing the documents directory leaves no database file; only then do the look-ups answer
    // nullopt instead of an empty record.
    ASSERT_TRUE(QDir(tide::Sandbox::documentsDir()).removeRecursively());
    EXPECT_FALSE(db.queryHistoryTableWithHistoryWebURLDatas("http://www.a.com/x").has_value());
    EXPECT_FALSE(db.queryHistoryTableWithHistoryWebDomaiData("www.a.com").has_value());
    EXPECT_FALSE(db.queryHistoryTableWith().has_value());
    EXPECT_FALSE(db.queryHistoryTableWithHistoryWithText("a").has_value());
}

TEST_F(BrowsingHistoryTest, LiveMatchingByTitleOrAddress)
{
    addVisit("http://www.Example.com/News", "1", "今日新闻");
    addVisit("http://shop.com", "2", "Shopping");
    addVisit("http://50%off.com", "3", std::nullopt);
    const QList<std::pair<Text, QStringList>> cases = {
        {"example", {"http://www.Example.com/News"}},
        {"NEWS", {"http://www.Example.com/News"}},
        {"新闻", {"http://www.Example.com/News"}},
        {"shop", {"http://shop.com"}},
        {"http", {"http://www.Example.com/News", "http://shop.com", "http://50%off.com"}},
        {"0%o", {"http://50%off.com"}},
        {"nothing", {}},
    };
    // http hits all three, expected in the order they were added.
    for (const auto &[text, want] : cases) {
        QStringList got;
        for (const HistoryWebDatas &h :
             db.queryHistoryTableWithHistoryWithText(text).value_or(QList<HistoryWebDatas>()))
            got.append(*h.urlData);
        EXPECT_EQ(got, want) << tide::formatObject(text).toStdString();
    }
}

TEST_F(BrowsingHistoryTest, IconsComeFromTheSiteList)
{
    // portal.com is listed as a special top domain; qq.com is not.
    tide::Settings::instance().set("domains/specialTop", "yunze.com,portal.com");
    ASSERT_TRUE(db.insertDataWithWebsiteListData(siteAt(1, "http://www.qq.com/index", "qq.png")));
    // For a special top domain the icon must come from a site of the visit's own host. So
    // news.portal.com takes portal-news.png, and mail.portal.com finds nothing even though the
    // portal.com site exists.
    ASSERT_TRUE(db.insertDataWithWebsiteListData(siteAt(2, "http://portal.com/home", "portal-top.png")));
    ASSERT_TRUE(db.insertDataWithWebsiteListData(siteAt(3, "http://news.portal.com/", "portal-news.png")));
    addVisit("http://m.qq.com/a", "3");            // ordinary top domain qq.com
    addVisit("http://news.portal.com/today", "2"); // a special top domain: by host name
    addVisit("http://mail.portal.com/", "1");      // special, no site of its host
    HistoryWebDatas bare;                          // no domains at all
    bare.urlData = "http://bare";
    bare.imageData = "stored.png";
    ASSERT_TRUE(db.insertDataWithHistorywebsiteData(bare));

    QMap<QString, HistoryWebDatas> byUrl;
    for (const HistoryWebDatas &h : db.queryHistoryTableWith().value_or(QList<HistoryWebDatas>()))
        byUrl.insert(*h.urlData, h);
    EXPECT_EQ(byUrl.value("http://m.qq.com/a").imageData, QString("qq.png"));
    EXPECT_EQ(byUrl.value("http://news.portal.com/today").imageData, QString("portal-news.png"));
    EXPECT_FALSE(byUrl.value("http://mail.portal.com/").imageData.has_value());
    // A row with no domains keeps the icon it was stored with.
    EXPECT_EQ(byUrl.value("http://bare").imageData, QString("stored.png"));
    // A row that got an icon reads its absent fields as "(null)".
    EXPECT_EQ(byUrl.value("http://m.qq.com/a").titleData, QString("(null)"));
    EXPECT_EQ(byUrl.value("http://m.qq.com/a").idData, QString("(null)"));
    EXPECT_FALSE(byUrl.value("http://bare").titleData.has_value());

    // The other queries look icons up only for the special top domains.
    EXPECT_FALSE(db.queryHistoryTableWithHistoryWebURLDatas("http://m.qq.com/a")->imageData.has_value());
    EXPECT_EQ(db.queryHistoryTableWithHistoryWebURLDatas("http://news.portal.com/today")->imageData,
              QString("portal-news.png"));
    EXPECT_EQ(db.queryHistoryTableWithHistoryWebDomaiData("news.portal.com")->imageData, QString("portal-news.png"));
    // Only the text form is compared, so an absent icon and a stored "(null)" look the same here.
    QStringList icons;
    for (const HistoryWebDatas &h : db.queryHistoryTableWithHistoryWithText("qq").value_or(QList<HistoryWebDatas>()))
        icons.append(tide::formatObject(h.imageData));
    EXPECT_EQ(icons, QStringList{"(null)"});

    // The browser writes such a record back: the "(null)" texts are stored.
    const HistoryWebDatas withIcon = byUrl.value("http://m.qq.com/a");
    ASSERT_TRUE(db.updateDataWithHistoryWebSiteData(withIcon));
    // The title, absent when inserted, is now stored as literal text.
    EXPECT_EQ(column0("select title from HistoryWebsiteTable where url = 'http://m.qq.com/a'"),
              QList<Text>{QString("(null)")});
}

// The navigation page reads the history in one query and finds the icons
// among the site list's rows read once: the same rows as the look-ups'
// LIKE finds, case, wildcards, characters beyond the basic plane and all.
TEST_F(BrowsingHistoryTest, IconsFoundAmongTheSitesReadOnceAreTheLookUpsOwn)
{
    tide::Settings::instance().set("domains/specialTop", "yunze.com,portal.com");
    // The sites cover ASCII case, the LIKE wildcards _ and %, a null address, non-ASCII letters
    // and a character beyond the basic plane. The site with no address matches nothing.
    const QList<std::pair<Text, Text>> sites = {
        {QString("HTTP://WWW.QQ.COM/x"), QString("qq-upper.png")},
        {QString("http://www.qq.com/"), QString("qq-lower.png")},
        {std::nullopt, QString("no-url.png")},
        {QString("http://axb.com/"), QString("axb.png")},
        {QString("http://a_b.com/"), QString("a_b.png")},
        {QString("http://qxxq.com/"), QString("qxxq.png")},
        {QString("http://äbc.com/"), QString("umlaut.png")},
        {QString("http://例子.cn/a"), QString("cjk.png")},
        {QString("http://x\U0001F600y.com/"), QString("emoji.png")},
        {QString("http://news.portal.com/"), QString("portal-news.png")},
    };
    for (int i = 0; i < sites.size(); ++i)
        ASSERT_TRUE(db.insertDataWithWebsiteListData(siteAt(i, sites[i].first, sites[i].second)));
    // Visits as the browser stores them, their domains as given.
    const QList<std::pair<Text, Text>> domains = {
        {QString("qq.com"), QString("m.qq.com")},
        {QString("a_b.com"), QString("a_b.com")},
        {QString("x%q.com"), std::nullopt},
        {QString("ÄBC.com"), std::nullopt},
        {QString("例子.cn"), std::nullopt},
        {QString("x_y.com"), std::nullopt},
        {QString("portal.com"), QString("news.portal.com")},
        {QString("portal.com"), QString("mail.portal.com")},
        {QString("portal.com"), std::nullopt},
        {std::nullopt, QString("bare.com")},
        {QString("none.com"), std::nullopt},
    };
    // Traced: qq.com hits the capital site first (qq-upper). The _ in a_b.com takes axb.com, the
    // earlier row, and x%q.com reaches qxxq.com. ÄBC.com misses äbc.com, and the _ in x_y.com
    // takes the emoji. mail.portal.com, the portal.com row with no host, bare.com and none.com
    // find nothing: five "(null)".
    for (int i = 0; i < domains.size(); ++i) {
        HistoryWebDatas h;
        // The addresses are unique placeholders, so only the given domains drive the icon look-up.
        h.urlData = QString("http://visit%1/").arg(i);
        h.countData = QString::number(i);
        h.top_domain_nameData = domains[i].first;
        h.domain_nameData = domains[i].second;
        ASSERT_TRUE(db.insertDataWithHistorywebsiteData(h));
    }
    const auto looked = db.queryHistoryTableWith();
    ASSERT_TRUE(looked);
    // This overload gets the site rows and the special domains passed in; value() requires the
    // site query to have succeeded.
    const auto found =
        db.queryHistoryTableWith(db.queryWebSiteTableWith().value(), tide::Settings::instance().specialTopDomains());
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), looked->size());
    for (qsizetype i = 0; i < looked->size(); ++i)
        EXPECT_EQ(tide::formatObject(found->at(i).imageData), tide::formatObject(looked->at(i).imageData))
            << tide::formatObject(looked->at(i).top_domain_nameData).toStdString();
    // Beyond the icons, the whole records must be equal, so both paths must also fill absent
    // fields alike.
    EXPECT_TRUE(*found == *looked);
    // What the cases reach: a capital address, "_" for one character
    // (one beyond the basic plane too), "%" for several, no case beyond
    // ASCII.
    QStringList icons;
    for (const HistoryWebDatas &h : *looked)
        icons << tide::formatObject(h.imageData);
    icons.sort();
    EXPECT_EQ(icons,
              QStringList({"(null)", "(null)", "(null)", "(null)", "(null)", "axb.png", "cjk.png", "emoji.png",
                           "portal-news.png", "qq-upper.png", "qxxq.png"}));
}

TEST_F(BrowsingHistoryTest, CopyWithAnIconFormatsEveryField)
{
    HistoryWebDatas h;
    h.urlData = "http://x";
    h.countData = "4";
    WebSiteListDatas s;
    // With an empty site record, only url and count are copied. Every other field, the icon
    // included, becomes the text "(null)".
    const HistoryWebDatas copy = HistoryWebDatas().setHisImg(h, s);
    EXPECT_EQ(copy.urlData, QString("http://x"));
    EXPECT_EQ(copy.countData, QString("4"));
    for (const Text &t :
         {copy.idData, copy.titleData, copy.dateData, copy.imageData, copy.top_domain_nameData, copy.domain_nameData})
        EXPECT_EQ(t, QString("(null)"));
}

TEST_F(BrowsingHistoryTest, WritesByAddressAndById)
{
    // Two rows share one address. The update below rewrites both and, since it carries no title,
    // sets both titles to null.
    addVisit("http://twice.com", "1", "first");
    addVisit("http://twice.com", "2", "second");
    HistoryWebDatas update;
    update.urlData = "http://twice.com";
    update.countData = "7";
    ASSERT_TRUE(db.updateDataWithHistoryWebSiteData(update)); // every row of the address
    EXPECT_EQ(column0("select count from HistoryWebsiteTable"), (QList<Text>{QString("7"), QString("7")}));
    EXPECT_EQ(column0("select title from HistoryWebsiteTable"), (QList<Text>{std::nullopt, std::nullopt}));

    // Deleting an address that has no rows still reports success.
    EXPECT_TRUE(db.DeleteHistoryWebsiteDataWithHistoryWebsiteDataURL("http://never.com"));
    EXPECT_EQ(rowCount("HistoryWebsiteTable"), 2);
    EXPECT_TRUE(db.DeleteHistoryWebsiteDataWithHistoryWebsiteDataURL("http://twice.com"));
    EXPECT_EQ(rowCount("HistoryWebsiteTable"), 0);

    HistoryWebDatas withId;
    // An id that holds a quote is written, and then deleted by id, intact.
    withId.idData = "id'1";
    withId.urlData = "http://id.com";
    ASSERT_TRUE(db.insertDataWithHistorywebsiteData(withId));
    EXPECT_TRUE(db.DeleteHistoryWebsiteDataWithHistoryWebsiteData(withId));
    EXPECT_EQ(rowCount("HistoryWebsiteTable"), 0);

    // With the table dropped, the history queries answer nullopt, unlike the catalogue, whose
    // lists stay present but empty in that case.
    ASSERT_TRUE(exec("DROP TABLE HistoryWebsiteTable"));
    EXPECT_FALSE(db.queryHistoryTableWith().has_value());
    EXPECT_FALSE(db.queryHistoryTableWithHistoryWebURLDatas("http://id.com").has_value());
    EXPECT_FALSE(db.insertDataWithHistorywebsiteData(withId));
}

} // namespace
