// The search page's stores: hot words and search engines.
#include "StoreTestUtil.h"
#include "TestSupport.h"
#include "platform/disk/Sandbox.h"
#include "store/BVDataUsageDB.h"
#include "store/DataBaseManager.h"
#include "store/NavhotwordDatas.h"
#include "store/SearchModesDatas.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace storetest;
using tide::Text;

namespace {

class SearchStoresTest : public ::testing::Test
{
protected:
    // checkDataBase runs before each test body, so the tables exist when a test starts writing to
    // them or, in the failure tests, dropping them.
    void SetUp() override { DataBaseManager::checkDataBase(); }
    tide::test::TempSandbox sandbox;
    // The reference is bound to the shared instance, not to a per-test copy. It is set after
    // sandbox because members are initialised in declaration order.
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
};

// Any argument left at {} becomes an absent value in the record. The search type defaults to "1",
// which is why the ordering test finds every row when it asks for type "1". The action type is
// always "0".
NavhotwordDatas word(const QString &id, const Text &hotlevel, const Text &hotword = {}, const Text &url = {},
                     const Text &keyinfo = {}, const Text &searchtype = QString("1"))
{
    NavhotwordDatas h;
    h.actiontypeData = "0";
    h.idData = id;
    h.hotlevelData = hotlevel;
    h.hotwordData = hotword;
    h.urlData = url;
    h.keyinfoData = keyinfo;
    h.searchtypeData = searchtype;
    return h;
}

SearchModesDatas engine(const QString &id, const Text &sequence = QString("1"), const Text &name = {})
{
    SearchModesDatas s;
    s.actiontypeData = "0";
    s.idData = id;
    s.sequenceData = sequence;
    s.searchnameData = name ? name : Text("引擎" + id);
    s.searchurlData = "http://search/" + id + "?q=";
    s.typeData = id;
    return s;
}

// Returns ids in the order the query gave them, with "<absent>" for a row that has no id. A failed
// query (no value) gives the same empty list as an empty table, so tests that must tell these
// apart check has_value themselves.
template<typename Record>
QStringList ids(const std::optional<QList<Record>> &list)
{
    QStringList out;
    for (const Record &r : list.value_or(QList<Record>()))
        out.append(r.idData.value_or("<absent>"));
    return out;
}

TEST_F(SearchStoresTest, HotWordOrderingIsByTextOfTheHotLevel)
{
    ASSERT_TRUE(db.insertDataWithHotWordsData(word("ten", "10", "ten", "http://t")));
    ASSERT_TRUE(db.insertDataWithHotWordsData(word("nine", "9", "nine", "http://n")));
    ASSERT_TRUE(db.insertDataWithHotWordsData(word("two", "2", "two", "http://w")));
    ASSERT_TRUE(db.insertDataWithHotWordsData(word("none", std::nullopt, "none", "http://x")));

    // Rows are sorted by the hot level compared as text, highest first: "9" > "2" > "10". The row
    // without a level comes last.
    EXPECT_EQ(ids(db.queryHotwordsTableWith()), (QStringList{"nine", "two", "ten", "none"}));
    EXPECT_EQ(ids(db.queryHotwordsTableWithSearchType("1")), (QStringList{"nine", "two", "ten", "none"}));
    // With an input text the order is reversed: ascending text, with the row that has no level
    // first. The empty text matches all four rows because each has a hot word.
    EXPECT_EQ(ids(db.queryHotwordsTableWithInputText("")), (QStringList{"none", "ten", "two", "nine"}));
}

TEST_F(SearchStoresTest, HotWordLiveMatching)
{
    ASSERT_TRUE(db.insertDataWithHotWordsData(word("url", "1", "甲", "http://NEWS.example.com")));
    ASSERT_TRUE(db.insertDataWithHotWordsData(word("word", "2", "天气预报", "http://w")));
    ASSERT_TRUE(db.insertDataWithHotWordsData(word("key", "3", "乙", "http://k", "keyinfo 100%")));
    ASSERT_TRUE(db.insertDataWithHotWordsData(word("quote", "4", "It's", "http://q")));
    // Hot word, address and key info are all absent here, so this row matches no input text, not
    // even "%".
    ASSERT_TRUE(db.insertDataWithHotWordsData(word("nulls", "5", std::nullopt, std::nullopt, std::nullopt)));

    const QList<std::pair<Text, QStringList>> cases = {
        {"", {"url", "word", "key", "quote"}}, // every row with one of the three columns set
        {"news", {"url"}},                     // ASCII letters in any case
        {"天气", {"word"}},
        {"天氣", {}},                          // other characters only as themselves
        {"keyinfo", {"key"}},
        {"0%", {"key"}},
        {"%", {"url", "word", "key", "quote"}}, // a wildcard
        {"h_tp", {"url", "word", "key", "quote"}},
        {"It's", {"quote"}},
        {"' OR 1=1 --", {}},
    };
    // The streamed text names the failing case in the test output.
    for (const auto &[text, want] : cases)
        EXPECT_EQ(ids(db.queryHotwordsTableWithInputText(text)), want) << tide::formatObject(text).toStdString();
}

TEST_F(SearchStoresTest, HotWordsOfASearchType)
{
    ASSERT_TRUE(db.insertDataWithHotWordsData(word("a", "1", "a", "", "", "1")));
    ASSERT_TRUE(db.insertDataWithHotWordsData(word("b", "2", "b", "", "", "12")));
    ASSERT_TRUE(db.insertDataWithHotWordsData(word("c", "3", "c", "", "", "x'y")));
    const QList<std::pair<Text, QStringList>> cases = {
        {"1", {"a"}},       // the whole type is the pattern
        {"12", {"b"}},
        {"x'y", {"c"}},
        {"9", {}},
        {"1%", {"b", "a"}}, // the type is a LIKE pattern
    };
    for (const auto &[type, want] : cases) {
        // For "1%", "b" (level "2") comes before "a" (level "1"), the same descending text order
        // as the unfiltered query.
        const auto got = db.queryHotwordsTableWithSearchType(type);
        // This is checked separately because ids() would turn a failed query into the same empty
        // list expected for "9".
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(ids(got), want) << tide::formatObject(type).toStdString();
    }
}

TEST_F(SearchStoresTest, HotWordWritesById)
{
    ASSERT_TRUE(db.insertDataWithHotWordsData(word("a", "1", "one")));
    // Inserting a repeated id is accepted, so two rows share "a", and every later write by id
    // reaches both.
    ASSERT_TRUE(db.insertDataWithHotWordsData(word("a", "2", "two")));
    // Updating or deleting an unknown id still reports success and leaves the row count unchanged.
    EXPECT_TRUE(db.updateDataWithHotWordsData(word("nosuch", "1")));
    EXPECT_TRUE(db.DeleteHotWordsDataWithHotWordsData(word("nosuch", "1")));
    EXPECT_EQ(rowCount("HotWordsTable"), 2);

    // word() leaves the address absent, so this update clears the stored address of both rows, as
    // checked below.
    NavhotwordDatas changed = word("a", "5", "new");
    changed.hottypeData = "h";
    changed.hottypevalueData = "v";
    changed.releasedateData = "2024-03-01";
    ASSERT_TRUE(db.updateDataWithHotWordsData(changed));
    const auto rows = db.queryHotwordsTableWith();
    ASSERT_TRUE(rows && rows->size() == 2);
    for (const NavhotwordDatas &r : *rows) {
        EXPECT_EQ(r.hotwordData, QString("new"));
        EXPECT_EQ(r.hottypevalueData, QString("v"));
        EXPECT_EQ(r.releasedateData, QString("2024-03-01"));
        EXPECT_FALSE(r.urlData.has_value());
    }
    // Only the id selects the rows to delete; the empty hot level in this record does not narrow
    // the match.
    ASSERT_TRUE(db.DeleteHotWordsDataWithHotWordsData(word("a", "")));
    EXPECT_EQ(rowCount("HotWordsTable"), 0);
}

TEST_F(SearchStoresTest, EnginesComeInStoredOrder)
{
    // With no engines stored, the bar array is an empty list, not a missing value.
    const auto empty = SearchModesDatas::getSearchBarArray();
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());

    ASSERT_TRUE(db.insertDataWithSearchModelData(engine("c", "3")));
    ASSERT_TRUE(db.insertDataWithSearchModelData(engine("a", "1")));
    ASSERT_TRUE(db.insertDataWithSearchModelData(engine("b", "2")));
    EXPECT_EQ(ids(db.querySearchModelsTable()), (QStringList{"c", "a", "b"})); // sequence plays no part
    EXPECT_EQ(ids(SearchModesDatas::getSearchBarArray()), (QStringList{"c", "a", "b"}));

    // An update keeps the row's place.
    SearchModesDatas renamed = engine("c", "0", "改名");
    // Clearing the address checks that an update stores an absent field as missing instead of
    // keeping the old value.
    renamed.searchurlData = std::nullopt;
    ASSERT_TRUE(db.updateDataWithSearchModelData(renamed));
    const auto rows = db.querySearchModelsTable();
    EXPECT_EQ(ids(rows), (QStringList{"c", "a", "b"}));
    EXPECT_EQ(rows->first().searchnameData, QString("改名"));
    EXPECT_FALSE(rows->first().searchurlData.has_value());

    // An unknown id again reports success for both the update and the delete.
    EXPECT_TRUE(db.updateDataWithSearchModelData(engine("nosuch")));
    EXPECT_TRUE(db.DeleteSearchModelDataWithHistoryWebsiteData(engine("nosuch")));
    ASSERT_TRUE(db.DeleteSearchModelDataWithHistoryWebsiteData(engine("a")));
    EXPECT_EQ(ids(db.querySearchModelsTable()), (QStringList{"c", "b"}));
}

TEST_F(SearchStoresTest, ResultShapesWhenTheDatabaseFails)
{
    // The tables are dropped after SetUp, so every following call fails at the database. Reads
    // then give no value and writes give false.
    ASSERT_TRUE(exec("DROP TABLE HotWordsTable"));
    ASSERT_TRUE(exec("DROP TABLE SearchModelsTable"));
    EXPECT_FALSE(db.queryHotwordsTableWith().has_value());
    EXPECT_FALSE(db.queryHotwordsTableWithSearchType("1").has_value());
    EXPECT_FALSE(db.queryHotwordsTableWithInputText("a").has_value());
    EXPECT_FALSE(db.insertDataWithHotWordsData(word("a", "1")));
    EXPECT_FALSE(db.updateDataWithHotWordsData(word("a", "1")));
    EXPECT_FALSE(db.DeleteHotWordsDataWithHotWordsData(word("a", "1")));
    EXPECT_FALSE(db.querySearchModelsTable().has_value());
    EXPECT_FALSE(SearchModesDatas::getSearchBarArray().has_value());
    EXPECT_FALSE(db.insertDataWithSearchModelData(engine("a")));

    // After the documents directory is also removed, the reads still come back without a value.
    ASSERT_TRUE(QDir(tide::Sandbox::documentsDir()).removeRecursively());
    EXPECT_FALSE(db.queryHotwordsTableWith().has_value());
    EXPECT_FALSE(SearchModesDatas::getSearchBarArray().has_value());
}

} // namespace
