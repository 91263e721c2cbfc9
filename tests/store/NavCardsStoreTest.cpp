// The navigation page's cards: their entries, what each card shows, their
// order and visibility, their sizes, the merge of the portal's card list and
// the move to the top.
#include "StoreTestUtil.h"
#include "TestSupport.h"
#include "platform/disk/Sandbox.h"
#include "platform/services/DeviceInfo.h"
#include "store/BVDataUsageDB.h"
#include "store/DataBaseManager.h"
#include "store/NavCardModelDatas.h"
#include "store/NavCardSortDatas.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace storetest;
using tide::Text;

namespace {

class NavCardsStoreTest : public ::testing::Test
{
protected:
    // The clock is pinned before the database is prepared. Promotion end dates are compared with
    // this pinned day.
    void SetUp() override
    {
        tide::test::pinNow("2024-03-15 12:00:00");
        DataBaseManager::checkDataBase();
    }
    tide::test::TempSandbox sandbox;
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();

    // An entry's mtype selects the card it belongs to, and its viewtype affects the card's size.
    // Its name and link are derived from its id.
    void addEntry(const QString &id, const QString &mtype, const QString &viewtype = "0")
    {
        NavCardModelDatas m;
        m.actiontypeData = "0";
        m.idData = id;
        m.mtypeData = mtype;
        m.viewtypedata = viewtype;
        m.nameData = "条目" + id;
        m.linkurlData = "http://link/" + id;
        ASSERT_TRUE(db.insertDataWithNavCardModelData(m));
    }
    // A top-level group of the site list with n entries.
    void addGroup(const QString &id, int n)
    {
        WebSiteListDatas g;
        g.idData = id;
        g.parent_idData = "0";
        g.typeData = "2";
        g.titleData = "组" + id;
        ASSERT_TRUE(db.insertDataWithWebsiteListData(g));
        for (int i = 0; i < n; ++i) {
            WebSiteListDatas w;
            w.idData = id + QString::number(i);
            w.parent_idData = id;
            w.typeData = "1";
            ASSERT_TRUE(db.insertDataWithWebsiteListData(w));
        }
    }
    // ptype selects the card the promotion belongs to. enddate is written in the store's
    // year-month-day text form.
    void addPromotion(const QString &pcode, const QString &ptype, const QString &enddate)
    {
        ManageDatasPort m;
        m.managepcode = pcode;
        m.manageptype = ptype;
        m.manageEnddate = enddate;
        ASSERT_TRUE(db.insertrecommandTableWithmanageData(m));
    }
    void addCard(const Text &cardid, const Text &seq, const Text &show = std::nullopt, const Text &name = {})
    {
        ASSERT_TRUE(db.insertDataWithNavCardSortingData(card(cardid, seq, show, name)));
    }
    // seq defaults to 1. The name defaults to the prefix followed by the formatted card id, so
    // even an absent id gets a name.
    static NavCardSortDatas card(const Text &cardid, const Text &seq = QString("1"), const Text &show = std::nullopt,
                                 const Text &name = {})
    {
        NavCardSortDatas c;
        c.cardidData = cardid;
        c.seqData = seq;
        c.showData = show;
        c.cardnameData = name ? name : Text("卡片" + tide::formatObject(cardid));
        return c;
    }
};

// An absent list gives an empty list. An absent id shows as <absent>.
QStringList cardIds(const std::optional<QList<NavCardSortDatas>> &list)
{
    QStringList out;
    for (const NavCardSortDatas &c : list.value_or(QList<NavCardSortDatas>()))
        out.append(c.cardidData.value_or("<absent>"));
    return out;
}

// Lists each card as id=seq, in the order given.
QStringList seqs(const std::optional<QList<NavCardSortDatas>> &list)
{
    QStringList out;
    for (const NavCardSortDatas &c : list.value_or(QList<NavCardSortDatas>()))
        out.append(c.cardidData.value_or("<absent>") + "=" + c.seqData.value_or("<absent>"));
    return out;
}

TEST_F(NavCardsStoreTest, CardContentsForEachCardId)
{
    addEntry("m0", "0");
    addEntry("m1", "1");
    addEntry("m2a", "2");
    addEntry("m2b", "2");
    addEntry("m3", "3");
    addEntry("m5", "5");
    addEntry("m6", "6");
    // Groups with fewer than three entries do not count toward card 7.
    addGroup("G2", 2); // too few entries
    addGroup("G3", 3);
    addGroup("G5", 5);
    // This promotion ends on the pinned day and still counts. The next one ended the day before,
    // and Y0 belongs to no card checked here.
    addPromotion("k-now", "K0", "2024年03月15日");
    addPromotion("k-old", "K0", "2024年03月14日");
    addPromotion("y-now", "Y0", "2024年12月31日");

    struct Case
    {
        QString cardid;
        qsizetype count; // 0: no contents
    };
    // Cards 0 to 4 take the entries whose mtype equals the card id. Cards 5 and 6 never show
    // contents. Ids are compared as text, so 07 is not 7. A zero count accepts either no contents
    // or an empty set.
    const QList<Case> cases = {
        {"0", 1}, {"1", 1}, {"2", 2}, {"3", 1}, {"4", 0}, // "4" has no entries
        {"5", 0}, {"6", 0},                               // not shown whatever is stored
        {"7", 2},                                         // the groups of 3 and 5 entries
        {"8", 1},                                         // the current "K0" promotion
        {"", 0},  {"07", 0},
    };
    for (const Case &c : cases) {
        const auto contents = NavCardModelDatas::contentsOfCard(card(c.cardid));
        EXPECT_EQ(contents ? contents->count() : 0, c.count) << c.cardid.toStdString();
    }
    // A card without an id gives no contents at all.
    EXPECT_FALSE(NavCardModelDatas::contentsOfCard(card(std::nullopt)).has_value());

    // Each site group lists its group record first, then its children: G3 gives 1+3=4 records and
    // G5 gives 1+5=6.
    const NavCardContents seven = *NavCardModelDatas::contentsOfCard(card("7"));
    ASSERT_EQ(seven.siteGroups.size(), 2);
    EXPECT_EQ(seven.siteGroups[0].size(), 4);
    EXPECT_EQ(seven.siteGroups[0].first().idData, QString("G3")); // each begins with its group record
    EXPECT_EQ(seven.siteGroups[1].size(), 6);
    EXPECT_EQ(seven.siteGroups[1].first().idData, QString("G5"));
    EXPECT_EQ(seven.siteGroups[1].last().idData, QString("G54"));

    const NavCardContents eight = *NavCardModelDatas::contentsOfCard(card("8"));
    ASSERT_EQ(eight.promotions.size(), 1);
    EXPECT_EQ(eight.promotions.first().managepcode, QString("k-now"));
    const NavCardContents two = *NavCardModelDatas::contentsOfCard(card("2"));
    EXPECT_EQ(two.cardModels.size(), 2);
    // Of card 2's two entries, m2a comes first.
    EXPECT_EQ(two.cardModels.first().idData, QString("m2a"));
}

TEST_F(NavCardsStoreTest, CardsWithContentsAndTheirMap)
{
    addEntry("m3", "3");
    addPromotion("k", "K0", "2024年04月01日");
    addEntry("m1", "1");

    // Absent or empty lists give nothing at all.
    EXPECT_FALSE(NavCardModelDatas::GetHaveDatasDiactionaryWithCardSortArray(std::nullopt).has_value());
    EXPECT_FALSE(NavCardModelDatas::GetHaveDatasDiactionaryWithCardSortArray(QList<NavCardSortDatas>()).has_value());
    EXPECT_FALSE(NavCardModelDatas::GetHaveDatasCardSortArrayWithCardSortArray(std::nullopt).has_value());
    EXPECT_FALSE(NavCardModelDatas::GetHaveDatasCardSortArrayWithCardSortArray(QList<NavCardSortDatas>()).has_value());

    // Cards 0 and 5 have no contents. Card 1 has contents but is hidden, since its show is 1.
    const QList<NavCardSortDatas> cards{card("3"), card("0"), card("8"), card("1", "1", "1"), card("5")};
    // The list keeps every card with contents in input order, hidden ones included.
    EXPECT_EQ(cardIds(NavCardModelDatas::GetHaveDatasCardSortArrayWithCardSortArray(cards)),
              (QStringList{"3", "8", "1"})); // the hidden card "1" is listed
    const auto map = NavCardModelDatas::GetHaveDatasDiactionaryWithCardSortArray(cards);
    ASSERT_TRUE(map.has_value());
    // The map holds only the shown cards with contents.
    EXPECT_EQ(map->keys(), (QStringList{"3", "8"})); // but not in the map

    // Nothing with contents: an empty map and an empty list, not none.
    const QList<NavCardSortDatas> empty{card("0"), card("4")};
    ASSERT_TRUE(NavCardModelDatas::GetHaveDatasDiactionaryWithCardSortArray(empty).has_value());
    EXPECT_TRUE(NavCardModelDatas::GetHaveDatasDiactionaryWithCardSortArray(empty)->isEmpty());
    EXPECT_EQ(cardIds(NavCardModelDatas::GetHaveDatasCardSortArrayWithCardSortArray(empty)), QStringList{});

    // A missing table counts as a card without contents.
    ASSERT_TRUE(exec("DROP TABLE NavCardModelsTable"));
    // Cards 3 and 1 lose their entries with the table, but card 8's promotion still counts.
    EXPECT_EQ(cardIds(NavCardModelDatas::GetHaveDatasCardSortArrayWithCardSortArray(cards)), QStringList{"8"});
}

TEST_F(NavCardsStoreTest, EntryQueriesAndTheViewTypeTest)
{
    // The two-argument form answers whether an entry with that mtype and viewtype exists.
    EXPECT_FALSE(db.queryNavCardModelsTableWithMtype("0", "2")); // an empty table
    const auto none = db.queryNavCardModelsTable();
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());

    addEntry("b", "0", "1");
    addEntry("a", "0", "2");
    // A quote in the mtype is matched as plain text.
    addEntry("q", "x'y", "0");
    EXPECT_TRUE(db.queryNavCardModelsTableWithMtype("0", "2"));
    EXPECT_FALSE(db.queryNavCardModelsTableWithMtype("0", "0"));
    EXPECT_FALSE(db.queryNavCardModelsTableWithMtype("1", "2"));
    EXPECT_EQ(db.queryNavCardModelsTableWithMtype("0")->size(), 2);
    EXPECT_EQ(db.queryNavCardModelsTableWithMtype("x'y")->size(), 1);
    NavCardModelDatas ofCard;
    ofCard.mtypeData = "0";
    // This query uses the record's mtype. Of entries b and a, b comes first.
    EXPECT_EQ(db.queryNavCardModelsTableWithavCardModelDatasMtype(ofCard)->first().idData, QString("b"));

    NavCardModelDatas moved;
    moved.idData = "b";
    moved.mtypeData = "3"; // a change may move an entry to another card
    moved.downnumData = "12";
    // The update finds the entry by id and may change its mtype, so the entry moves to card 3.
    ASSERT_TRUE(db.updateDataWithNavCardModelData(moved));
    EXPECT_EQ(db.queryNavCardModelsTableWithMtype("3")->first().downnumData, QString("12"));
    EXPECT_TRUE(db.DeleteNavCardModelDataWithNavCardModelData(moved));
    // A delete that matches no row still reports success.
    EXPECT_TRUE(db.DeleteNavCardModelDataWithNavCardModelData(moved)); // nothing left to match: still yes
    EXPECT_EQ(rowCount("NavCardModelsTable"), 2);

    // Once the sandbox's documents directory is removed, every query and write below fails.
    ASSERT_TRUE(QDir(tide::Sandbox::documentsDir()).removeRecursively());
    EXPECT_FALSE(db.queryNavCardModelsTable().has_value());
    EXPECT_FALSE(db.queryNavCardModelsTableWithMtype("0").has_value());
    EXPECT_FALSE(db.queryNavCardModelsTableWithMtype("0", "2"));
    EXPECT_FALSE(db.insertDataWithNavCardModelData(moved));
}

TEST_F(NavCardsStoreTest, CardSizesAtWidth320)
{
    // The expected sizes hold only at a screen width of 320.
    ASSERT_EQ(tide::DeviceInfo::screenSize().width(), 320);
    addEntry("tall0", "0", "2");
    addEntry("tall3", "3", "2");
    addEntry("low1", "1", "1");
    addEntry("low4", "4", "0");

    struct Case
    {
        Text cardid;
        QSizeF size;
    };
    // A card with a viewtype-2 entry is 20 taller: 230 against 210 for card 0, and 292.5 against
    // 272.5 for card 3. Card 2 is a fixed 76.5 square. Cards 5 and 6, the empty id and the absent
    // id get a zero size.
    const QList<Case> cases = {
        {"0", {306, 230}},   {"1", {306, 210}},  {"3", {306, 292.5}}, {"4", {306, 272.5}},
        {"2", {76.5, 76.5}}, {"7", {306, 40}},   {"8", {306, 134}},   {"5", {0, 0}},
        {"6", {0, 0}},       {"", {0, 0}},       {std::nullopt, {0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NavCardSortDatas::getSizeWithNavCardSort(card(c.cardid)), c.size)
            << tide::formatObject(c.cardid).toStdString();

    // Asked afresh on every call.
    db.clearAll("NavCardModelsTable");
    // Sizes are read from the table on each call, so clearing the entries shrinks both cards at
    // once.
    EXPECT_EQ(NavCardSortDatas::getSizeWithNavCardSort(card("0")), QSizeF(306, 210));
    EXPECT_EQ(NavCardSortDatas::getSizeWithNavCardSort(card("3")), QSizeF(306, 272.5));
}

TEST_F(NavCardsStoreTest, CardOrderIsTextOrderOfSeq)
{
    addCard("a", "1");
    addCard("b", "2");
    addCard("c", "10");
    addCard("n", std::nullopt);
    addCard("h", "0", "1");
    addCard("z", "3", "0"); // any show but "1" is shown

    // seq is ordered as text with null first: null, 0, 1, 10, 2, 3.
    EXPECT_EQ(cardIds(db.queryNavCardSortingTable()), (QStringList{"n", "h", "a", "c", "b", "z"}));
    // Only show 1 hides a card, so z with show 0 is shown.
    EXPECT_EQ(cardIds(db.queryNavCardSortingTableForShowCard()), (QStringList{"n", "a", "c", "b", "z"}));
    EXPECT_EQ(cardIds(db.queryNavCardSortingTableForNoShowCard()), QStringList{"h"});
}

TEST_F(NavCardsStoreTest, ShownAndHiddenCards)
{
    // All cards hidden: the shown cards are an empty list.
    addCard("0", "1", "1");
    addCard("2", "2", "1");
    // With every card hidden, the shown list is empty rather than absent.
    EXPECT_TRUE(db.queryNavCardSortingTableForShowCard().isEmpty());

    // A card id hidden once is hidden in all its rows.
    addCard("2", "3");
    addCard("7", "4");
    EXPECT_EQ(cardIds(db.queryNavCardSortingTableForShowCard()), QStringList{"7"});

    // Showing a card again: saved without a show value, read back as shown.
    ASSERT_TRUE(db.updateDataWithNavCardSortingData(card("0", "1", std::nullopt)));
    EXPECT_EQ(cardIds(db.queryNavCardSortingTableForShowCard()), (QStringList{"0", "7"}));
    // Showing a card again stores a null show value.
    EXPECT_EQ(column0("select show from NavCardSortingTable where cardid = '0'"), QList<Text>{std::nullopt});
}

TEST_F(NavCardsStoreTest, OneCardByItsId)
{
    addCard("8", "1", std::nullopt, "first");
    addCard("8", "2", std::nullopt, "second");
    const auto found = db.queryNavCardSortingTableForCardid("8");
    ASSERT_TRUE(found.has_value());
    // Of the two rows for card 8, the one named first, with seq 1, is returned.
    EXPECT_EQ(found->cardnameData, QString("first"));
    EXPECT_FALSE(db.queryNavCardSortingTableForCardid("9").has_value());
    // The quotes are part of the id, so nothing matches and both rows stay untouched.
    EXPECT_FALSE(db.queryNavCardSortingTableForCardid("8' OR '1'='1").has_value());
    EXPECT_FALSE(db.queryNavCardSortingTableForCardid(std::nullopt).has_value());
    EXPECT_EQ(rowCount("NavCardSortingTable"), 2);
}

TEST_F(NavCardsStoreTest, ResultShapesWhenTheDatabaseFails)
{
    ASSERT_TRUE(exec("DROP TABLE NavCardSortingTable"));
    EXPECT_FALSE(db.queryNavCardSortingTable().has_value());
    EXPECT_FALSE(db.queryNavCardSortingTableForNoShowCard().has_value());
    // The shown-card query returns a list even when the table is gone. The other queries give none
    // and every write reports failure.
    EXPECT_TRUE(db.queryNavCardSortingTableForShowCard().isEmpty()); // always a list
    EXPECT_FALSE(db.queryNavCardSortingTableForCardid("0").has_value());
    EXPECT_FALSE(db.insertDataWithNavCardSortingData(card("0")));
    EXPECT_FALSE(db.updateDataWithNavCardSortingData(card("0")));
    EXPECT_FALSE(db.DeleteNavCardSortingDataWithNavCardSortingData(card("0")));
    EXPECT_FALSE(db.mergeNavCardSortReply({card("0")}).allWritten);
}

TEST_F(NavCardsStoreTest, CardOrderMerge)
{
    struct StoredCard
    {
        QString id;
        QString seq;
        Text show;
        QString name;
    };
    struct Case
    {
        const char *what;
        QList<StoredCard> stored;
        QList<std::pair<QString, QString>> reply; // id, seq
        QStringList after;                        // id=seq/show/name by seq
        QStringList added;
        QStringList removed;
    };
    // The merge rules these cases fix are as follows. A reply id not yet stored is added with the
    // reply's seq and name. A stored id missing from the reply is removed. A stored id present in
    // the reply keeps its stored seq, show and name. A duplicate is added once, with its first
    // seq. An empty reply removes nothing.
    const QList<Case> cases = {
        {"new cards added, dropped ones removed, known ones untouched",
         {{"0", "5", std::nullopt, "本地0"}, {"7", "6", "1", "本地7"}, {"8", "1", std::nullopt, "本地8"}},
         {{"0", "1"}, {"2", "2"}, {"8", "3"}},
         {"8=1/shown/本地8", "2=2/shown/卡片2", "0=5/shown/本地0"},
         {"2"},
         {"7"}},
        {"a hidden card moved to the top keeps its place and its hiding",
         {{"7", "0", "1", "本地7"}, {"0", "1", std::nullopt, "本地0"}, {"2", "2", std::nullopt, "本地2"}},
         {{"0", "1"}, {"1", "2"}, {"7", "7"}},
         {"7=0/1/本地7", "0=1/shown/本地0", "1=2/shown/卡片1"},
         {"1"},
         {"2"}},
        {"a renamed card keeps its stored name",
         {{"3", "1", std::nullopt, "旧名"}},
         {{"3", "9"}},
         {"3=1/shown/旧名"},
         {},
         {}},
        {"a card listed twice is added once",
         {},
         {{"4", "2"}, {"4", "1"}},
         {"4=2/shown/卡片4"},
         {"4"},
         {}},
        {"a reply without cards changes nothing",
         {{"0", "1", std::nullopt, "本地0"}},
         {},
         {"0=1/shown/本地0"},
         {},
         {}},
        {"an empty table takes the whole list",
         {},
         {{"8", "2"}, {"0", "10"}},
         {"0=10/shown/卡片0", "8=2/shown/卡片8"},
         {"8", "0"},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db.clearAll("NavCardSortingTable");
        for (const StoredCard &s : c.stored)
            addCard(s.id, s.seq, s.show, s.name);
        QList<NavCardSortDatas> reply;
        for (const auto &[id, seq] : c.reply) {
            NavCardSortDatas r;
            r.cardidData = id;
            r.seqData = seq;
            r.cardnameData = "卡片" + id;
            reply.append(r);
        }
        // The result lists the added and removed cards and says whether every write succeeded.
        const BVDataUsageDB::CardOrderMergeResult result = db.mergeNavCardSortReply(reply);
        EXPECT_TRUE(result.allWritten);
        EXPECT_EQ(cardIds(result.added), c.added);
        EXPECT_EQ(cardIds(result.removed), c.removed);
        QStringList after;
        // The after strings depend on every stored card having an id, a seq and a name.
        for (const NavCardSortDatas &s : db.queryNavCardSortingTable().value_or(QList<NavCardSortDatas>()))
            after.append(*s.cardidData + "=" + *s.seqData + "/" + s.showData.value_or("shown") + "/"
                         + *s.cardnameData);
        // The after strings are ordered by seq as text, so 0=10 comes before 8=2.
        EXPECT_EQ(after, c.after);
    }
}

TEST_F(NavCardsStoreTest, AFailedMergeLeavesTheOrderAsItWas)
{
    addCard("0", "1");
    addCard("7", "2");
    // The trigger refuses only the insert of card bad.
    ASSERT_TRUE(exec("CREATE TRIGGER refuse BEFORE INSERT ON NavCardSortingTable WHEN NEW.cardid = 'bad' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_FALSE(db.mergeNavCardSortReply({card("0"), card("2"), card("bad")}).allWritten);
    // One refused insert undoes the whole merge, so 2 is not added and 7 is not removed.
    EXPECT_EQ(cardIds(db.queryNavCardSortingTable()), (QStringList{"0", "7"}));
}

TEST_F(NavCardsStoreTest, MoveToTopRenumbersTheShownCards)
{
    struct Case
    {
        const char *what;
        QString card;
        QStringList withContents; // ids of the page's cards with contents
        bool moved;
        QStringList after; // id=seq, all cards by seq
    };
    // Stored: 0=1, 2=2, 7=3 (hidden), 8=4, 3=10; the page shows them in the
    // text order of seq: 0, 3, 2, 8.
    const QStringList unchanged{"0=1", "3=10", "2=2", "7=3", "8=4"};
    // Moving 3 renumbers the shown order 3, 0, 2, 8 as 1 to 4, while hidden 7 keeps 3. A card
    // already at the lowest seq among the cards with contents does not move, and with none the
    // lowest is 1. So card 2, with seq 2, moves in the last case.
    const QList<Case> cases = {
        {"the second card", "3", {"0", "2", "8", "3"}, true, {"3=1", "0=2", "2=3", "7=3", "8=4"}},
        {"the first card stays", "0", {"0", "2", "8", "3"}, false, unchanged},
        {"the last card", "8", {"0", "2", "8", "3"}, true, {"8=1", "0=2", "7=3", "3=3", "2=4"}},
        {"lowest among the cards with contents only", "2", {"2", "8"}, false, unchanged},
        {"no cards with contents: lowest is 1", "2", {}, true, {"2=1", "0=2", "7=3", "3=3", "8=4"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db.clearAll("NavCardSortingTable");
        addCard("0", "1");
        addCard("2", "2");
        addCard("7", "3", "1");
        addCard("8", "4");
        addCard("3", "10");
        // The shown cards are read in seq text order, hidden 7 left out.
        const QList<NavCardSortDatas> shown = db.queryNavCardSortingTableForShowCard();
        QList<NavCardSortDatas> withContents;
        for (const NavCardSortDatas &s : shown)
            if (c.withContents.contains(*s.cardidData))
                withContents.append(s);
        const auto tapped = db.queryNavCardSortingTableForCardid(c.card);
        // The cards with contents set the seq to compare with, and the shown cards are the ones
        // renumbered.
        const BVDataUsageDB::MoveToTopResult result = db.moveNavCardSortToTop(tapped, shown, withContents);
        EXPECT_EQ(result.moved, c.moved);
        EXPECT_TRUE(result.allWritten);
        EXPECT_EQ(seqs(db.queryNavCardSortingTable()), c.after);
        if (c.moved) {
            // newOrder begins with the moved card.
            EXPECT_EQ(cardIds(result.newOrder).first(), c.card);
        }
    }

    // No card, or a card without an id: nothing stored.
    EXPECT_FALSE(db.moveNavCardSortToTop(std::nullopt, {}, {}).moved);
    EXPECT_FALSE(db.moveNavCardSortToTop(card(std::nullopt, "5"), {}, {}).moved);
    // The text (null), which queryAllData writes for a null column, also counts as no id.
    EXPECT_FALSE(db.moveNavCardSortToTop(card("(null)", "5"), {}, {}).moved);
}

} // namespace
