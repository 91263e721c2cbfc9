/*
 * Fetches the promotion list on "down", writes its rows into the data-usage database, and keeps
 * one last-update stamp per update type in the key store. An accepted reply moves the stamp of the
 * last tag's type to the one the database write reports.
 */
#include "service/RecommendNewFavorable.h"

#include "common/NSStringAddition.h"
#include "service/ListSyncRequest.h"
#include "service/LogCategories.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

#include <QDebug>

namespace {

// Only the four update types A, Y, P and K have a stamp key; any other type, the empty one
// included, gets null.
const char *stampKeyOf(const QString &type)
{
    if (type == u"A")
        return tide::keys::lastUpdateRecomandA;
    if (type == u"Y")
        return tide::keys::lastUpdateRecomandY;
    if (type == u"P")
        return tide::keys::lastUpdateRecomandP;
    if (type == u"K")
        return tide::keys::lastUpdateRecomandK;
    return nullptr;
}

// With MissingMember::NullText a field the row lacks becomes "(null)"; elements that are not
// objects are skipped.
QList<ManageDatasPort> promotionsOf(const tide::JsonValue &rows)
{
    using tide::jsonField;
    using P = ManageDatasPort;
    return tide::jsonRecords<P>(
        rows, tide::MissingMember::NullText, jsonField(u"actiontype", &P::manageActiontype),
        jsonField(u"area", &P::manageArea), jsonField(u"begindate", &P::manageBegindate),
        jsonField(u"cancelcode", &P::manageCancelcode), jsonField(u"enddate", &P::manageEnddate),
        jsonField(u"hotlevel", &P::manageHotlevel), jsonField(u"ordercode", &P::manageOrdercode),
        jsonField(u"orderway", &P::manageOrderway), jsonField(u"pcode", &P::managepcode),
        jsonField(u"pdesc", &P::managepdesc), jsonField(u"picaddress", &P::managepicaddress),
        jsonField(u"pname", &P::managepname), jsonField(u"province", &P::manageprovince),
        jsonField(u"ptype", &P::manageptype), jsonField(u"release", &P::managerelease),
        jsonField(u"releasedate", &P::managereleasedate), jsonField(u"sequencing", &P::managesequencing),
        jsonField(u"smallpicaddress", &P::managesmallpicaddress), jsonField(u"stateflag", &P::managestateflag),
        jsonField(u"subname", &P::managesubname), jsonField(u"packagename", &P::managepackagename));
}

} // namespace

// An unknown type gives an absent value; a known type with nothing stored yet gives "".
tide::Text RecommendNewFavorable::getLastUpdataTimeWithType(const QString &type)
{
    const char *key = stampKeyOf(type);
    if (!key)
        return std::nullopt;
    return BVEncryptionKeyStore::stored(key).value_or(QString());
}

// Example: type "Y" with no stamp stored gives {"lastupdatetime": "", "updatetype": "Y"}.
QVariantMap RecommendNewFavorable::updateTypeEntry(const QString &type)
{
    QVariantMap entry;
    entry.insert(QStringLiteral("lastupdatetime"), getLastUpdataTimeWithType(type).value_or(QString()));
    entry.insert(QStringLiteral("updatetype"), type);
    return entry;
}

void RecommendNewFavorable::recommendNewFavorableWithSuccess(PortSuccessBlock<QList<ManageDatasPort>> Success,
                                                             PortFailureBlock andFalure, const QVariantList &andTags,
                                                             const tide::Text &andEnddate)
{
    Q_UNUSED(andEnddate);
    tide::PortRequest request =
        tide::PortRequest::down(QStringLiteral("GetEventActionNew"), QStringLiteral("getpromotionlist"));
    // Only reads, so after code 21 and the silent re-login it is sent once more with the new key.
    request.onlyReads = true;
    request.payload.insert(QStringLiteral("record"), andTags);
    request.payload.insert(QStringLiteral("lastupdatetime"), NSStringAddition::getnowTimewithYMDHMS());
    request.payload.insert(QStringLiteral("direction"), QStringLiteral("0"));
    request.payload.insert(QStringLiteral("platform"), QStringLiteral("2"));
    request.payload.insert(QStringLiteral("pagecount"), QStringLiteral("10"));
    request.payload.insert(QStringLiteral("isneeddel"), QStringLiteral("1"));
    // A message that decrypts but is not JSON reaches accepted with json absent and ends as an
    // empty success; parsed JSON that is not an array of rows each holding "pcode" is a broken
    // reply and stores nothing.
    request.takesUnparsableMessage = true;
    request.logsTransportError = false;
    request.holdsWhatItNeeds = [](const tide::JsonValue &json) { return tide::isRowList(json, {u"pcode"}); };
    // The type whose stamp a reply moves: that of the last entry.
    const QString stampType =
        andTags.isEmpty() ? QString() : andTags.last().toMap().value(QStringLiteral("updatetype")).toString();
    request.accepted = [Success, andFalure, stampType](const tide::PortReply &reply) {
        // An empty message calls neither callback.
        if (NSStringAddition::isEmpty(reply.message))
            return;
        const QList<ManageDatasPort> rows = reply.json ? promotionsOf(*reply.json) : QList<ManageDatasPort>();
        // An empty array, or no JSON, is an empty success that leaves the database and the stamp
        // as they were.
        if (rows.isEmpty()) {
            if (Success)
                Success(QList<ManageDatasPort>());
            return;
        }
        const BVDataUsageDB::RecommandSyncResult result = BVDataUsageDB::sharedBVDataUsageDB().applyRecommandReply(rows);
        // When the write did not complete, the failure text goes out and the stamp is not moved.
        if (!result.allWritten) {
            if (andFalure)
                andFalure(tide::storeFailedText());
            return;
        }
        // The stamp moves only when the database reported one and the type has a key.
        if (result.stamp) {
            qCDebug(lcService).noquote() << QStringLiteral("levelDate%1").arg(*result.stamp);
            if (const char *key = stampKeyOf(stampType))
                BVEncryptionKeyStore::store(result.stamp, key);
        }
        if (Success)
            Success(result.resultList);
    };
    request.failed = [andFalure](const tide::PortFailure &why) {
        if (!andFalure)
            return;
        // Transport errors are not logged here and give a fixed text; a refusal passes the
        // portal's message on; anything else gives the unreadable-reply text.
        if (why.transport())
            andFalure(QStringLiteral("最新优惠活动列表----获取数据失败！"));
        else if (why.refused())
            andFalure(why.replyMessage());
        else
            andFalure(tide::unreadableReplyText());
    };
    request.send();
}
