// NavCardSortingTable: the place, name and visibility of each card of the
// navigation page. The portal proposes the cards; the user's arrangement of
// the cards already known survives every download.
#include "common/NSStringAddition.h"
#include "platform/Text.h"
#include "store/BVDataUsageDB.h"
#include "store/NavCardSortDatas.h"

#include <QSet>
#include <algorithm>
#include <utility>

using tide::sqlite::BoundStatement;
using tide::sqlite::Row;

namespace {

const QString kCardSortTable = QStringLiteral("NavCardSortingTable");

// Every column is read as text, so seq is compared as text later on and show is matched against
// the text "1".
NavCardSortDatas readCardSort(const Row &row)
{
    NavCardSortDatas c;
    c.cardidData = row.text(u"cardid");
    c.cardnameData = row.text(u"cardname");
    c.seqData = row.text(u"seq");
    c.showData = row.text(u"show");
    return c;
}

BoundStatement cardSortInsert(const NavCardSortDatas &c)
{
    return {"insert into " + kCardSortTable + " (cardid,cardname,seq,show) values(?,?,?,?)",
            {c.cardidData, c.cardnameData, c.seqData, c.showData}};
}

BoundStatement cardSortUpdate(const NavCardSortDatas &c)
{
    return {"UPDATE " + kCardSortTable + " SET seq=?,cardname=?,show=? where cardid=? ",
            {c.seqData, c.cardnameData, c.showData, c.cardidData}};
}

BoundStatement cardSortDelete(const NavCardSortDatas &c)
{
    return {"DELETE FROM " + kCardSortTable + " WHERE cardid = ?", {c.cardidData}};
}

// Only a show of exactly "1" hides a card; any other value, an absent one included, counts as
// shown. This is the same test that queryNavCardSortingTableForNoShowCard puts in its SQL.
bool isHidden(const NavCardSortDatas &c)
{
    return c.showData == QStringLiteral("1");
}

// Text order of seq, an absent seq before every text (as SQLite puts NULL).
int compareSeq(const tide::Text &a, const tide::Text &b)
{
    // An absent seq against "2" gives int(false) - int(true) = -1, so the absent one comes first,
    // and two absent seqs compare equal. Seqs that are both present compare as case-sensitive
    // text.
    if (!a || !b)
        return int(bool(a)) - int(bool(b));
    return QString::compare(*a, *b, Qt::CaseSensitive);
}

} // namespace

std::optional<QList<NavCardSortDatas>> BVDataUsageDB::queryNavCardSortingTable()
{
    // rowid breaks ties, so cards with equal seq keep the order in which they were inserted.
    return queryList("select * from " + kCardSortTable + " order by seq ASC, rowid", {}, OnFailure::NoList,
                     readCardSort);
}

// A failed query becomes an empty list here, so to the caller a failure looks the same as an empty
// table.
QList<NavCardSortDatas> BVDataUsageDB::queryNavCardSortingTableForShowCard()
{
    QList<NavCardSortDatas> shown = queryNavCardSortingTable().value_or(QList<NavCardSortDatas>());
    // A card id hidden once is hidden everywhere it appears (the hidden
    // cards are those of queryNavCardSortingTableForNoShowCard, found among
    // the rows read).
    QSet<QString> hiddenIds;
    for (const NavCardSortDatas &card : std::as_const(shown))
        if (isHidden(card) && card.cardidData)
            hiddenIds.insert(*card.cardidData);
    shown.removeIf([&](const NavCardSortDatas &card) {
        return isHidden(card) || (card.cardidData && hiddenIds.contains(*card.cardidData));
    });
    return shown;
}

std::optional<QList<NavCardSortDatas>> BVDataUsageDB::queryNavCardSortingTableForNoShowCard()
{
    return queryList("select * from " + kCardSortTable + "  where show = '1'  order by seq, rowid", {},
                     OnFailure::NoList, readCardSort);
}

std::optional<NavCardSortDatas> BVDataUsageDB::queryNavCardSortingTableForCardid(const tide::Text &cardid)
{
    // Only record is passed on; the ran flag that the history look-ups check is dropped.
    return queryFirst("select * from " + kCardSortTable + " where cardid = ?", {cardid}, readCardSort).record;
}

bool BVDataUsageDB::insertDataWithNavCardSortingData(const NavCardSortDatas &cardSort)
{
    const BoundStatement s = cardSortInsert(cardSort);
    return write(s.sql, s.values);
}

bool BVDataUsageDB::updateDataWithNavCardSortingData(const NavCardSortDatas &cardSort)
{
    const BoundStatement s = cardSortUpdate(cardSort);
    return write(s.sql, s.values);
}

bool BVDataUsageDB::DeleteNavCardSortingDataWithNavCardSortingData(const NavCardSortDatas &cardSort)
{
    const BoundStatement s = cardSortDelete(cardSort);
    return write(s.sql, s.values);
}

BVDataUsageDB::CardOrderMergeResult BVDataUsageDB::mergeNavCardSortReply(const QList<NavCardSortDatas> &reply)
{
    CardOrderMergeResult result;
    // An empty reply changes nothing and reports success; it is never taken as the portal removing
    // every card.
    if (reply.isEmpty()) {
        result.allWritten = true;
        return result;
    }
    const std::optional<QList<NavCardSortDatas>> stored = queryNavCardSortingTable();
    // If the stored rows cannot be read, the default result is returned and no statement runs.
    if (!stored)
        return result;

    // Card ids in the table as the merge goes on: those stored and those
    // this reply has added. An absent id is never found.
    QSet<QString> known;
    for (const NavCardSortDatas &card : *stored)
        if (card.cardidData)
            known.insert(*card.cardidData);
    QSet<QString> offered;
    QList<BoundStatement> statements;
    // A reply card whose id is already known is neither inserted nor updated, so the user's seq,
    // name and show for it stay as they were. A new card is inserted with the reply's own values.
    // Once a new id has been added, a second copy of it in the same reply counts as known, and a
    // card without an id is inserted every time it appears.
    for (const NavCardSortDatas &card : reply) {
        if (card.cardidData && known.contains(*card.cardidData)) {
            offered.insert(*card.cardidData);
            continue;
        }
        statements.append(cardSortInsert(card));
        result.added.append(card);
        if (card.cardidData)
            known.insert(*card.cardidData);
    }
    // A stored card is deleted only if its id is absent from the reply, so cards the portal no
    // longer offers go away.
    for (const NavCardSortDatas &card : *stored) {
        // A row without a card id matches no delete.
        if (!card.cardidData || offered.contains(*card.cardidData))
            continue;
        statements.append(cardSortDelete(card));
        result.removed.append(card);
    }
    // The inserts come before the deletes, and all of them go to replaceRows in one call with no
    // table names.
    result.allWritten = replaceRows({}, statements);
    return result;
}

BVDataUsageDB::MoveToTopResult BVDataUsageDB::moveNavCardSortToTop(const std::optional<NavCardSortDatas> &card,
                                                                   const QList<NavCardSortDatas> &shownCards,
                                                                   const QList<NavCardSortDatas> &cardsWithContents)
{
    MoveToTopResult result;
    result.newOrder = shownCards;
    result.allWritten = true;
    // A missing card, or one with an empty id, leaves shownCards as they are and reports that
    // everything was written.
    if (!card || NSStringAddition::isEmpty(card->cardidData))
        return result;

    // With no cardsWithContents the target is "1". Otherwise it is the smallest seq among the card
    // and cardsWithContents. For example, a card at "3" with others at "1" and "2" gives "1", so
    // the card moves. If the card already holds the smallest seq, nothing moves.
    tide::Text lowest = QStringLiteral("1");
    if (!cardsWithContents.isEmpty()) {
        lowest = card->seqData;
        for (const NavCardSortDatas &other : cardsWithContents)
            if (compareSeq(lowest, other.seqData) > 0)
                lowest = other.seqData;
    }
    if (lowest == card->seqData)
        return result;

    // The card is found in shownCards by its id and taken out before it is put at the front. If it
    // is not among the shown cards, the new order has one more card than before.
    const auto at = std::find_if(shownCards.cbegin(), shownCards.cend(),
                                 [&](const NavCardSortDatas &c) { return c.cardidData == card->cardidData; });
    if (at != shownCards.cend())
        result.newOrder.removeAt(at - shownCards.cbegin());
    result.newOrder.prepend(*card);

    QList<BoundStatement> statements;
    // Every card is renumbered from 1 as decimal text, so three cards get "1", "2" and "3". Each
    // card is then updated by its cardid.
    for (qsizetype i = 0; i < result.newOrder.size(); ++i) {
        result.newOrder[i].seqData = tide::cformat("%d", int(i + 1));
        statements.append(cardSortUpdate(result.newOrder[i]));
    }
    // moved is set even when the writes fail; allWritten is what tells whether they were stored.
    result.moved = true;
    result.allWritten = replaceRows({}, statements);
    return result;
}
