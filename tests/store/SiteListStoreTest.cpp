// The site list: groups and their entries, the address look-up and the live
// matching of the search page.
#include "StoreTestUtil.h"
#include "TestSupport.h"
#include "platform/disk/Sandbox.h"
#include "store/BVDataUsageDB.h"
#include "store/DataBaseManager.h"
#include "store/WebSiteListDatas.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace storetest;
using tide::Text;

namespace {

class SiteListStoreTest : public ::testing::Test
{
protected:
    // The sandbox member is built when the fixture is constructed, before SetUp, so the database
    // check runs with it already in place. db refers to the one shared store, bound after sandbox.
    void SetUp() override { DataBaseManager::checkDataBase(); }
    tide::test::TempSandbox sandbox;
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
};

WebSiteListDatas site(const Text &id, const Text &parent, const Text &type, const Text &title, const Text &url,
                      const Text &hotlevel = "0")
{
    WebSiteListDatas w;
    w.actiontypeData = "0";
    w.idData = id;
    w.parent_idData = parent;
    w.typeData = type;
    w.titleData = title;
    w.urlData = url;
    w.hotlevel = hotlevel;
    w.imageData = "http://img/" + tide::formatObject(id) + ".png";
    return w;
}

// Maps an absent id to "<absent>". A failed query reads as an empty list here, the same as an
// empty table.
QStringList ids(const std::optional<QList<WebSiteListDatas>> &list)
{
    QStringList out;
    for (const WebSiteListDatas &w : list.value_or(QList<WebSiteListDatas>()))
        out.append(w.idData.value_or("<absent>"));
    return out;
}

TEST_F(SiteListStoreTest, EmptyTableGivesEmptyListsAndNoSite)
{
    // Each list query on an empty table gives an empty list rather than no value. The parent-id
    // query looks only at the id of the record it is given.
    for (const auto &list : {db.queryWebSiteTableWith(), db.queryWebSiteTableForAllParent(),
                             db.queryWebSiteTableWithParentId(site("1", "0", "2", "g", "")),
                             db.queryWebSiteTableWithInputText("")}) {
        ASSERT_TRUE(list.has_value());
        EXPECT_TRUE(list->isEmpty());
    }
    // The address look-up differs: when nothing is found it gives no value, the same result as a
    // failure.
    EXPECT_FALSE(db.queryWebSiteTableWithUrl("http://a.com").has_value());
}

TEST_F(SiteListStoreTest, GroupsAndTheirEntries)
{
    for (const WebSiteListDatas &w : {site("g1", "0", "2", "新闻", ""), site("s1", "g1", "1", "a", "http://a"),
                                      site("g2", "0", "1", "not a group", ""), site("g3", "9", "2", "nested", ""),
                                      site("s2", "g1", "1", "b", "http://b"), site("g4", "0", "2", "视频", ""),
                                      site("s3", "g4", "1", "c", "http://c")})
        ASSERT_TRUE(db.insertDataWithWebsiteListData(w));

    // Only rows with parent "0" and type "2" count as groups. g2 has the wrong type and g3 a
    // different parent, so both are left out; g1 and g4 keep their insertion order.
    EXPECT_EQ(ids(db.queryWebSiteTableForAllParent()), (QStringList{"g1", "g4"}));
    // Entries are the rows whose parent equals the passed record's id; that record's own parent
    // and type play no part.
    EXPECT_EQ(ids(db.queryWebSiteTableWithParentId(site("g1", "0", "2", "", ""))), (QStringList{"s1", "s2"}));
    // An id containing a quote simply matches nothing, and the query still succeeds.
    EXPECT_EQ(ids(db.queryWebSiteTableWithParentId(site("g'1", "0", "2", "", ""))), QStringList{});
    // A group record without an id matches no entry, not the ones without a parent.
    ASSERT_TRUE(db.insertDataWithWebsiteListData(site("orphan", std::nullopt, "1", "o", "http://o")));
    const auto none = db.queryWebSiteTableWithParentId(site(std::nullopt, "0", "2", "", ""));
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());
}

TEST_F(SiteListStoreTest, EveryFieldRoundTripsAndAbsentStaysAbsent)
{
    // The title and address carry quotes, an ampersand and brackets to check that they come back
    // unchanged.
    WebSiteListDatas w = site("1", "0", "1", "标题 'q' \"d\"", "http://x.com/?a=1&b=(2)", "1");
    w.tipsData = "tip";
    w.expandData = "e";
    w.levelData = "2";
    w.indexData = std::nullopt;
    w.releaseData = "2024-03-01 10:00:00";
    ASSERT_TRUE(db.insertDataWithWebsiteListData(w));
    // Reusing w changes only the id and the index, so the two rows differ just in whether the
    // index is present.
    w.idData = "2";
    w.indexData = "7";
    ASSERT_TRUE(db.insertDataWithWebsiteListData(w));

    const auto back = db.queryWebSiteTableWith();
    ASSERT_TRUE(back && back->size() == 2);
    // at(0) being id "1" relies on the rows coming back in insertion order.
    const WebSiteListDatas &a = back->at(0);
    EXPECT_FALSE(a.indexData.has_value());
    EXPECT_EQ(back->at(1).indexData, QString("7"));
    EXPECT_EQ(a.titleData, w.titleData);
    EXPECT_EQ(a.urlData, w.urlData);
    EXPECT_EQ(a.tipsData, QString("tip"));
    EXPECT_EQ(a.expandData, QString("e"));
    EXPECT_EQ(a.levelData, QString("2"));
    EXPECT_EQ(a.releaseData, w.releaseData);
    EXPECT_EQ(a.hotlevel, QString("1"));
    EXPECT_EQ(a.actiontypeData, QString("0"));
    EXPECT_EQ(a.imageData, QString("http://img/1.png"));
}

TEST_F(SiteListStoreTest, LiveMatchingOrderAndWildcards)
{
    // Rows with parent "0" or "2" are included so the cases can show that they never appear, even
    // though their title and address contain "baidu".
    for (const WebSiteListDatas &w : {
             site("baidu", "1", "1", "百度", "http://www.baidu.com", "9"),
             site("sina", "1", "1", "新浪", "http://SINA.com.cn", "10"),
             site("pure", "1", "1", "100%纯", "http://a_b.com", "2"),
             site("quote", "1", "1", "It's", "http://quote.com", std::nullopt),
             site("taxbox", "1", "1", "taxbox", "http://t.com", "1"),
             site("blank", "1", "1", std::nullopt, std::nullopt, "5"),
             site("group", "0", "2", "baidu group", "http://baidu.com/g", "99"),
             site("other", "2", "1", "baidu other", "http://baidu.com/o", "99"),
         })
        ASSERT_TRUE(db.insertDataWithWebsiteListData(w));

    // For "", "blank" is dropped because it has neither title nor address, and "group" and "other"
    // are dropped even though they match other texts, so only rows with parent "1" are listed. The
    // order follows the hot-level note below.
    const QList<std::pair<Text, QStringList>> cases = {
        // hot marks as text: "9" > "2" > "10" > "1", no mark last; a row
        // without title and address never matches
        {"", {"baidu", "pure", "sina", "taxbox", "quote"}},
        {"baidu", {"baidu"}},
        {"sina", {"sina"}},      // ASCII letters in any case
        {"BAIDU.COM", {"baidu"}},
        {"新浪", {"sina"}},
        {"%", {"baidu", "pure", "sina", "taxbox", "quote"}}, // "%" is a wildcard
        {"a_b", {"pure", "taxbox"}},                          // "_" is a wildcard: "axb" matches
        {"0%纯", {"pure"}},
        {"It's", {"quote"}},                                   // a quote is an ordinary character
        {"' OR '1'='1", {}},
        {"nosuch", {}},
    };
    // The streamed text identifies the failing input in the test output.
    for (const auto &[text, want] : cases)
        EXPECT_EQ(ids(db.queryWebSiteTableWithInputText(text)), want) << tide::formatObject(text).toStdString();
}

TEST_F(SiteListStoreTest, AddressLookUpFindsTheFirstContainingRow)
{
    // "news" is inserted before "qq", and its address also contains "qq.com". This is why the
    // look-ups below return "news".
    for (const WebSiteListDatas &w : {site("news", "1", "1", "n", "http://m.qq.com/news"),
                                      site("qq", "1", "1", "q", "http://m.qq.com"),
                                      site("upper", "1", "1", "u", "HTTP://WWW.EXAMPLE.ORG")})
        ASSERT_TRUE(db.insertDataWithWebsiteListData(w));

    // Each pair gives the text to look up and the id expected back; absent means no row should be
    // found.
    const QList<std::pair<Text, Text>> cases = {
        {"http://m.qq.com", "news"}, // a longer address of another site comes first
        {"qq.com", "news"},
        {"example.org", "upper"},
        {"m_qq", "news"}, // "_" stands for any character
        {"nosuch.com", std::nullopt},
    };
    for (const auto &[url, want] : cases) {
        const std::optional<WebSiteListDatas> got = db.queryWebSiteTableWithUrl(url);
        // A missing result is mapped to an absent Text, so it compares equal to the absent
        // expectation.
        EXPECT_EQ(got ? got->idData : Text(), want) << tide::formatObject(url).toStdString();
    }
}

TEST_F(SiteListStoreTest, UpdateAndDeleteByIdAnswerYesAlsoWhenNothingMatches)
{
    ASSERT_TRUE(db.insertDataWithWebsiteListData(site("a", "1", "1", "one", "http://1")));
    // A repeated id is accepted, so two rows share "a". Writes by id then reach both, while "b"
    // stays untouched.
    ASSERT_TRUE(db.insertDataWithWebsiteListData(site("a", "1", "1", "two", "http://2")));
    ASSERT_TRUE(db.insertDataWithWebsiteListData(site("b", "1", "1", "three", "http://3")));

    // Update and delete of an unknown id answer yes, and the count of three shows nothing changed.
    EXPECT_TRUE(db.updateDataWithWebsiteListData(site("nosuch", "1", "1", "x", "http://x")));
    EXPECT_TRUE(db.DeleteWebsiteListDataWithWebsiteListData(site("nosuch", "1", "1", "x", "")));
    EXPECT_EQ(rowCount("websiteListTable"), 3);

    WebSiteListDatas changed = site("a", "1", "1", "new", std::nullopt);
    // The absent address is stored as NULL, which column0 reads back as absent for both rows.
    ASSERT_TRUE(db.updateDataWithWebsiteListData(changed)); // both rows of the id
    EXPECT_EQ(column0("select title from websiteListTable where id = 'a'"),
              (QList<Text>{QString("new"), QString("new")}));
    EXPECT_EQ(column0("select url from websiteListTable where id = 'a'"), (QList<Text>{std::nullopt, std::nullopt}));

    // Only the id selects rows to delete; the empty parent, type, title and address do not narrow
    // it.
    ASSERT_TRUE(db.DeleteWebsiteListDataWithWebsiteListData(site("a", "", "", "", "")));
    EXPECT_EQ(ids(db.queryWebSiteTableWith()), QStringList{"b"});
}

TEST_F(SiteListStoreTest, ResultShapesWhenTheDatabaseFails)
{
    const WebSiteListDatas w = site("a", "1", "1", "t", "http://t");
    // With the table dropped, every list query and the look-up give no value, and every write
    // gives false.
    ASSERT_TRUE(exec("DROP TABLE websiteListTable"));
    EXPECT_FALSE(db.queryWebSiteTableWith().has_value());
    EXPECT_FALSE(db.queryWebSiteTableForAllParent().has_value());
    EXPECT_FALSE(db.queryWebSiteTableWithParentId(w).has_value());
    EXPECT_FALSE(db.queryWebSiteTableWithInputText("t").has_value());
    EXPECT_FALSE(db.queryWebSiteTableWithUrl("t").has_value());
    EXPECT_FALSE(db.insertDataWithWebsiteListData(w));
    EXPECT_FALSE(db.updateDataWithWebsiteListData(w));
    EXPECT_FALSE(db.DeleteWebsiteListDataWithWebsiteListData(w));

    // Removing the documents directory keeps both the reads and the inserts failing.
    ASSERT_TRUE(QDir(tide::Sandbox::documentsDir()).removeRecursively());
    EXPECT_FALSE(db.queryWebSiteTableWith().has_value());
    EXPECT_FALSE(db.insertDataWithWebsiteListData(w));
}

} // namespace
