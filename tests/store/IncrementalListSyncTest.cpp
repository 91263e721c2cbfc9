// Keeping the lists the portal updates entry by entry in step: the same rule
// for the site list, the search engines, the hot words and the card entries.
#include "StoreTestUtil.h"
#include "TestSupport.h"
#include "platform/disk/Sandbox.h"
#include "store/BVDataUsageDB.h"
#include "store/DataBaseManager.h"
#include "store/ListSync.h"
#include "store/NavCardModelDatas.h"
#include "store/NavhotwordDatas.h"
#include "store/SearchModesDatas.h"
#include "store/WebSiteListDatas.h"

#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace storetest;
using tide::Text;

namespace {

// Traits for one list: its record type, table, label field, reply writer, listing and id column,
// all read by the typed fixture. The id column names the column the refusing trigger watches.
struct SiteList
{
    using Record = WebSiteListDatas;
    static constexpr const char *table = "websiteListTable";
    // Returns a reference, so make() can assign the label through it and show() can read it.
    static Text &label(Record &r) { return r.titleData; }
    static auto apply(const QList<Record> &reply)
    {
        return BVDataUsageDB::sharedBVDataUsageDB().applyWebsiteListReply(reply);
    }
    static auto all() { return BVDataUsageDB::sharedBVDataUsageDB().queryWebSiteTableWith(); }
    static const char *idColumn() { return "id"; }
};
struct Engines
{
    using Record = SearchModesDatas;
    static constexpr const char *table = "SearchModelsTable";
    static Text &label(Record &r) { return r.searchnameData; }
    static auto apply(const QList<Record> &reply)
    {
        return BVDataUsageDB::sharedBVDataUsageDB().applySearchModelsReply(reply);
    }
    static auto all() { return BVDataUsageDB::sharedBVDataUsageDB().querySearchModelsTable(); }
    static const char *idColumn() { return "idData"; }
};
struct HotWords
{
    using Record = NavhotwordDatas;
    static constexpr const char *table = "HotWordsTable";
    static Text &label(Record &r) { return r.hotwordData; }
    static auto apply(const QList<Record> &reply)
    {
        return BVDataUsageDB::sharedBVDataUsageDB().applyHotWordsReply(reply);
    }
    static auto all() { return BVDataUsageDB::sharedBVDataUsageDB().queryHotwordsTableWith(); }
    static const char *idColumn() { return "id"; }
};
struct CardEntries
{
    using Record = NavCardModelDatas;
    static constexpr const char *table = "NavCardModelsTable";
    static Text &label(Record &r) { return r.nameData; }
    static auto apply(const QList<Record> &reply)
    {
        return BVDataUsageDB::sharedBVDataUsageDB().applyNavCardModelsReply(reply);
    }
    static auto all() { return BVDataUsageDB::sharedBVDataUsageDB().queryNavCardModelsTable(); }
    static const char *idColumn() { return "idData"; }
};

// One row as "id:label:action".
struct Row
{
    // An absent id or action is kept absent, not turned into an empty text, so rows without them
    // can be written.
    Text id;
    QString label;
    Text action;
};

// Members are constructed before SetUp, so checkDataBase runs inside the fresh sandbox and every
// test starts with all tables.
template<typename List>
class IncrementalListSyncTest : public ::testing::Test
{
protected:
    using Record = typename List::Record;
    void SetUp() override { DataBaseManager::checkDataBase(); }
    tide::test::TempSandbox sandbox;

    static Record make(const Row &row)
    {
        Record r;
        r.idData = row.id;
        r.actiontypeData = row.action;
        List::label(r) = row.label;
        return r;
    }
    static QList<Record> make(const QList<Row> &rows)
    {
        QList<Record> out;
        for (const Row &row : rows)
            out.append(make(row));
        return out;
    }
    // Takes the records by value, since label() needs a non-const reference. An absent id, label
    // or action prints as "-".
    static QStringList show(QList<Record> records)
    {
        QStringList out;
        for (Record &r : records)
            out.append(r.idData.value_or("-") + ":" + List::label(r).value_or("-") + ":"
                       + r.actiontypeData.value_or("-"));
        return out;
    }
    // The table's rows, sorted (some listings order by other columns).
    static QStringList stored()
    {
        // A listing that fails yields an empty list, so a read failure shows up as a missing row.
        QStringList shown = show(List::all().value_or(QList<Record>()));
        std::sort(shown.begin(), shown.end());
        return shown;
    }
};

using Lists = ::testing::Types<SiteList, Engines, HotWords, CardEntries>;
TYPED_TEST_SUITE(IncrementalListSyncTest, Lists);

struct SyncCase
{
    const char *what;
    QList<Row> stored;
    QList<Row> reply;
    QStringList after; // sorted "id:label:action"
    QStringList inserted;
};

TYPED_TEST(IncrementalListSyncTest, AppliesRepliesByAction)
{
    // Traced rules: action "0" overwrites every stored row with its id, or is added if the id is
    // new. Action "1" removes every row of its id and is never added. Any other action is added as
    // is. Removals run before changes, and changes before insertions, so "n" is added despite its
    // later "1", and "s:extra:5" escapes the change.
    const QList<SyncCase> cases = {
        {"0 with a stored id overwrites it",
         {{"a", "old", "0"}, {"b", "keep", "0"}},
         {{"a", "new", "0"}},
         {"a:new:0", "b:keep:0"},
         {}},
        {"0 with a new id is added",
         {{"a", "old", "0"}},
         {{"n", "added", "0"}},
         {"a:old:0", "n:added:0"},
         {"n:added:0"}},
        {"1 removes every row of its id and is not added",
         {{"a", "x", "0"}, {"a", "y", "0"}, {"b", "keep", "0"}},
         {{"a", "", "1"}, {"zz", "", "1"}},
         {"b:keep:0"},
         {}},
        {"other actions are added beside stored rows",
         {{"a", "old", "0"}},
         {{"a", "two", "2"}, {"b", "none", std::nullopt}, {"c", "null", "(null)"}},
         {"a:old:0", "a:two:2", "b:none:-", "c:null:(null)"},
         {"a:two:2", "b:none:-", "c:null:(null)"}},
        {"an empty table takes every record, 1 included",
         {},
         {{"a", "x", "1"}, {"b", "y", "0"}, {"b", "z", "0"}},
         {"a:x:1", "b:y:0", "b:z:0"},
         {"a:x:1", "b:y:0", "b:z:0"}},
        {"removals run before insertions",
         {{"s", "stored", "0"}},
         {{"n", "new", "0"}, {"n", "", "1"}},
         {"n:new:0", "s:stored:0"},
         {"n:new:0"}},
        {"changes run before insertions",
         {{"s", "stored", "0"}},
         {{"s", "extra", "5"}, {"s", "changed", "0"}},
         {"s:changed:0", "s:extra:5"},
         {"s:extra:5"}},
        {"an absent id is never stored",
         {{"a", "old", "0"}},
         {{std::nullopt, "anon", "0"}},
         {"-:anon:0", "a:old:0"},
         {"-:anon:0"}},
        {"ids are exact texts",
         {{"A", "upper", "0"}},
         {{"a", "lower", "0"}, {"A ", "blank", "1"}},
         {"A:upper:0", "a:lower:0"},
         {"a:lower:0"}},
    };
    for (const SyncCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The stored rows go in as a reply to the empty table.
        BVDataUsageDB::sharedBVDataUsageDB().clearAll(TypeParam::table);
        if (!c.stored.isEmpty()) {
            ASSERT_TRUE(TypeParam::apply(this->make(c.stored)).allWritten);
        }
        // Counting rows rather than ids shows both "a" rows of the removal case were stored.
        ASSERT_EQ(rowCount(TypeParam::table), c.stored.size());

        const auto result = TypeParam::apply(this->make(c.reply));
        EXPECT_TRUE(result.allWritten);
        EXPECT_EQ(this->show(result.inserted), c.inserted);
        EXPECT_EQ(this->stored(), c.after);
    }
}

TYPED_TEST(IncrementalListSyncTest, AReplyThatCannotBeWrittenChangesNothing)
{
    ASSERT_TRUE(TypeParam::apply(this->make(QList<Row>{{"a", "old", "0"}, {"b", "gone?", "0"}})).allWritten);
    // The trigger aborts any insert whose id is 'bad'. Because the removal, the change and the
    // good insertions are undone with it, the reply runs as one transaction.
    ASSERT_TRUE(exec(QString("CREATE TRIGGER refuse BEFORE INSERT ON %1 WHEN NEW.%2 = 'bad' "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                         .arg(TypeParam::table, TypeParam::idColumn())));
    const auto result = TypeParam::apply(
        this->make(QList<Row>{{"b", "", "1"}, {"a", "changed", "0"}, {"n", "new", "0"}, {"bad", "x", "0"}}));
    EXPECT_FALSE(result.allWritten);
    EXPECT_TRUE(result.inserted.isEmpty());
    EXPECT_EQ(this->stored(), (QStringList{"a:old:0", "b:gone?:0"}));

    // The stored rows cannot be read: nothing is written.
    ASSERT_TRUE(exec(QString("DROP TABLE %1").arg(TypeParam::table)));
    EXPECT_FALSE(TypeParam::apply(this->make(QList<Row>{{"n", "new", "0"}})).allWritten);
    ASSERT_TRUE(QDir(tide::Sandbox::documentsDir()).removeRecursively());
    EXPECT_FALSE(TypeParam::apply(this->make(QList<Row>{{"n", "new", "0"}})).allWritten);
}

TEST(ListSyncPlanTest, StatementsComeRemovalsChangesInsertions)
{
    struct R
    {
        Text actiontypeData;
        Text idData;
    };
    auto statement = [](const char *kind) {
        // Each builder binds only the record's id and uses the kind word as its SQL, so the order
        // of the plan can be read back.
        return [kind](const R &r) { return tide::sqlite::BoundStatement{kind, {r.idData}}; };
    };
    const QList<R> stored{{"0", "s"}};
    // The fields are action first: "x" with action "9" is inserted, "s" is changed, and "s" and
    // "t" with action "1" are removed, "t" even though it is not stored.
    const QList<R> reply{{"9", "x"}, {"0", "s"}, {"1", "s"}, {"0", "new"}, {"1", "t"}};
    const auto plan = tide::planIncrementalSync(stored, reply, statement("remove"), statement("change"),
                                                statement("insert"));
    QStringList got;
    for (const auto &s : plan.statements)
        got.append(s.sql + " " + s.values.first().value_or("-"));
    EXPECT_EQ(got, (QStringList{"remove s", "remove t", "change s", "insert x", "insert new"}));
    EXPECT_EQ(plan.inserted.size(), 2);

    // Into an empty table every record becomes an insertion, the two with action "1" included, so
    // there are 5 statements.
    const auto intoEmpty = tide::planIncrementalSync(QList<R>(), reply, statement("remove"), statement("change"),
                                                     statement("insert"));
    EXPECT_EQ(intoEmpty.statements.size(), reply.size());
    for (const auto &s : intoEmpty.statements)
        EXPECT_EQ(s.sql, QString("insert"));
}

} // namespace
