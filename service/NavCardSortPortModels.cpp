/*
 * Fetches the whole ordered card list, merges it into the card table and stores the reply's server
 * time as the list's stamp. It builds its own request rather than an incremental list: read-only,
 * with re-login on code 21, and with only code 1 counting as success.
 */
#include "service/NavCardSortPortModels.h"

#include "service/ListSyncRequest.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

void NavCardSortPortModels::NavCardSortWithSuccess(PortSuccessBlock<QList<NavCardSortDatas>> Success,
                                                   PortFailureBlock andFalure)
{
    tide::PortRequest request =
        tide::PortRequest::up(QStringLiteral("NavCardModuleAction"), QStringLiteral("getCardSequence"));
    request.onlyReads = true;
    // up() leaves re-login off. Turned on here, a code 21 renews the session, and because the
    // request only reads, it is sent once more.
    request.reloginOnSessionGone = true;
    request.test = tide::PortCodeTest::EqualsOne;
    request.payload.insert(QStringLiteral("platform"), QStringLiteral("2"));
    // Every row must be an object with "cardid"; a reply that fails this is broken and gets the
    // non-transport failure text.
    request.holdsWhatItNeeds = [](const tide::JsonValue &json) { return tide::isRowList(json, {u"cardid"}); };
    request.accepted = [Success, andFalure](const tide::PortReply &reply) {
        using tide::jsonField;
        using Card = NavCardSortDatas;
        const QList<Card> cards = reply.json
            ? tide::jsonRecords<Card>(*reply.json, tide::MissingMember::NullText,
                                      jsonField(u"cardid", &Card::cardidData),
                                      jsonField(u"cardname", &Card::cardnameData), jsonField(u"seq", &Card::seqData))
            : QList<Card>();
        const tide::Text serverTime = reply.soap.SOAPXMLDataServertime();
        // The stamp still advances on an empty list, and no callback is called.
        if (cards.isEmpty()) {
            // An empty list never empties the table.
            BVEncryptionKeyStore::store(serverTime, tide::keys::NavCardSortingLastUpdataTime);
            return;
        }
        // The stamp advances only once the merge is fully written.
        if (!BVDataUsageDB::sharedBVDataUsageDB().mergeNavCardSortReply(cards).allWritten) {
            if (andFalure)
                andFalure(tide::storeFailedText());
            return;
        }
        BVEncryptionKeyStore::store(serverTime, tide::keys::NavCardSortingLastUpdataTime);
        if (Success)
            Success(cards);
    };
    request.failed = [andFalure](const tide::PortFailure &why) {
        if (andFalure)
            andFalure(why.transport() ? QStringLiteral("获取cardSort失败！") : QStringLiteral("获取cardSort数据失败！"));
    };
    request.send();
}
