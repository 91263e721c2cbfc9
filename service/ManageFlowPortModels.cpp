/*
 * Fetches the package catalogue, replaces the product table with the reply and sorts the packages
 * into three type groups for the caller. manageFlowWithSuccess sends the stored release-date
 * stamp, reads the rows with productsOf, writes them, then derives the next stamp by passing
 * groupsOf's result to stampOf. The stamp and the success callback come only after the table write
 * succeeds, so a failed write leaves the old stamp and the same catalogue is asked for again.
 */
#include "service/ManageFlowPortModels.h"

#include "service/ListSyncRequest.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

namespace {

// Maps each row's keys to product fields one to one; groupsOf reads the type from "type", not from
// "typename".
QList<ManageFlowData> productsOf(const tide::JsonValue &rows)
{
    using tide::jsonField;
    using F = ManageFlowData;
    return tide::jsonRecords<F>(
        rows, tide::MissingMember::NullText, jsonField(u"code", &F::manageCode), jsonField(u"efftime", &F::manageEfftime),
        jsonField(u"flag", &F::manageFlag), jsonField(u"gamount", &F::manageGamount), jsonField(u"image", &F::manageImage),
        jsonField(u"is4g", &F::manageIs4g), jsonField(u"note", &F::manageNote), jsonField(u"price", &F::managePrice),
        jsonField(u"type", &F::manageType), jsonField(u"name", &F::manageName), jsonField(u"exptime", &F::manageExptime),
        jsonField(u"hotlevel", &F::manageHotlevel), jsonField(u"scope", &F::manageScope),
        jsonField(u"typename", &F::manageTypeName), jsonField(u"sequence", &F::manageSequence),
        jsonField(u"period", &F::managePeriod), jsonField(u"releasedate", &F::manageReleaseDate),
        jsonField(u"groupid", &F::managegroupid), jsonField(u"groupname", &F::managegroupname),
        jsonField(u"repeated", &F::managerepeated));
}

// Plain text order; an absent date sorts before every text.
bool sortsBefore(const tide::Text &a, const tide::Text &b)
{
    // An absent b is never after anything, so an absent date never replaces the newest one.
    if (!b)
        return false;
    // Any present date sorts after an absent one.
    if (!a)
        return true;
    // Compares characters, not numbers: "10" sorts before "9".
    return QString::compare(*a, *b) < 0;
}

} // namespace

ManageFlowPortModels::Groups ManageFlowPortModels::groupsOf(const QList<ManageFlowData> &products)
{
    // Always three groups, empty ones included, so callers can index 0 to 2 without checks.
    Groups groups(3);
    for (const ManageFlowData &product : products) {
        const int type = tide::intValue(product.manageType.value_or(QString()));
        // Type 2 goes to group 0, 3 to group 1 and 4 to group 2; a type-5 package is in no group
        // although it stays in the table.
        if (type >= 2 && type <= 4)
            groups[type - 2].append(product);
    }
    return groups;
}

tide::Text ManageFlowPortModels::stampOf(const Groups &groups)
{
    // With no type-2 package there is no baseline, so no text is returned.
    if (groups.isEmpty() || groups.first().isEmpty())
        return std::nullopt;
    // The first type-2 package's date is the baseline the newest date must pass.
    const tide::Text first = groups.first().first().manageReleaseDate;
    tide::Text newest = first;
    // Scans every group; for example, a baseline "B" with others "A" and "C" gives "C".
    for (const QList<ManageFlowData> &group : groups)
        for (const ManageFlowData &product : group)
            if (sortsBefore(newest, product.manageReleaseDate))
                newest = product.manageReleaseDate;
    // No date sorts after the baseline, including when every date is absent or equals it.
    if (newest == first)
        return std::nullopt;
    return newest;
}

void ManageFlowPortModels::manageFlowWithSuccess(PortSuccessBlock<Groups> Success, PortFailureBlock andFalure)
{
    tide::PortRequest request =
        tide::PortRequest::down(QStringLiteral("CheckBusinessActionNew2"), QStringLiteral("getAllBusiness"));
    request.onlyReads = true;
    // Sends empty text when no stamp is stored.
    request.payload.insert(QStringLiteral("lastupdatetime"),
                           BVEncryptionKeyStore::stored(tide::keys::lastupdateJiaYouBao).value_or(QString()));
    // Expects the message to be a JSON array of product rows.
    request.shape = tide::PortMessageShape::Array;
    // A message that is not JSON still reaches accepted, with reply.json empty.
    request.takesUnparsableMessage = true;
    request.logsTransportError = false;
    // Every product names its code: the table is replaced by the reply.
    request.holdsWhatItNeeds = [](const tide::JsonValue &json) { return tide::isRowList(json, {u"code"}); };
    request.accepted = [Success, andFalure](const tide::PortReply &reply) {
        // Nothing is written here, so the next request sends the same stamp.
        if (!reply.json) {
            if (Success)
                Success(Groups(3));
            return;
        }
        const QList<ManageFlowData> products = productsOf(*reply.json);
        // The whole table is replaced before the stamp moves.
        if (!BVDataUsageDB::sharedBVDataUsageDB().replaceFlowProductTable(products)) {
            if (andFalure)
                andFalure(tide::storeFailedText());
            return;
        }
        const Groups groups = groupsOf(products);
        // When stampOf gives no text, that result is stored as is.
        BVEncryptionKeyStore::store(stampOf(groups), tide::keys::lastupdateJiaYouBao);
        if (Success)
            Success(groups);
    };
    // The two texts differ only in their dashes: four when there is no reply, three for a refusal
    // or an unreadable reply.
    request.failed = [andFalure](const tide::PortFailure &why) {
        if (andFalure)
            andFalure(why.transport() ? QStringLiteral("查询所有业务列表 ---- 获取数据失败！")
                                      : QStringLiteral("查询所有业务列表 --- 获取数据失败！"));
    };
    request.send();
}
