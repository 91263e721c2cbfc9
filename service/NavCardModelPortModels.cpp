/*
 * Builds the incremental-list request for the navigation card entries. The list description names
 * the portal action, the stamp key, the two failure texts, how rows become records and how they
 * reach the database. The payload asks for six update types at once, each with the same stored
 * stamp. sendIncrementalList does the sending, the storing and the callbacks.
 */
#include "service/NavCardModelPortModels.h"

#include "service/ListSyncRequest.h"
#include "store/KeyStoreKeys.h"

QVariantList NavCardModelPortModels::requestRecords(const QString &stamp)
{
    // Indexed by update type: types 0 and 1 ask for 30 entries, types 2 to 5 for 20. The array's
    // length must match the loop's bound of 6.
    static const char *const pageCounts[] = {"30", "30", "20", "20", "20", "20"};
    QVariantList records;
    for (int type = 0; type < 6; ++type) {
        QVariantMap record;
        // Sent as decimal text: type 3 goes out as "3" with pagecount "20".
        record.insert(QStringLiteral("updatetype"), QString::number(type));
        record.insert(QStringLiteral("pagecount"), QString::fromLatin1(pageCounts[type]));
        record.insert(QStringLiteral("lastupdatetime"), stamp);
        records.append(record);
    }
    return records;
}

void NavCardModelPortModels::NavCardModelWithSuccess(PortSuccessBlock<QList<NavCardModelDatas>> Success,
                                                     PortFailureBlock andFalure)
{
    using tide::jsonField;
    using Row = NavCardModelDatas;
    tide::IncrementalList<Row> list;
    list.action = QStringLiteral("NavCardModuleAction");
    list.method = QStringLiteral("getCardModuleData");
    list.stampKey = tide::keys::NavCardModellastUpdataTime;
    list.refusedText = QStringLiteral("获取WebSite数据失败！");
    list.transportText = QStringLiteral("获取获取WebSite失败！");
    // Each named member is copied into its field; a member a row lacks becomes the null text.
    list.read = [](const tide::JsonValue &rows) {
        return tide::jsonRecords<Row>(rows, tide::MissingMember::NullText,
                                      jsonField(u"actiontype", &Row::actiontypeData), jsonField(u"id", &Row::idData),
                                      jsonField(u"mtype", &Row::mtypeData),
                                      jsonField(u"typename", &Row::typenameData),
                                      jsonField(u"viewtype", &Row::viewtypedata),
                                      jsonField(u"sequence", &Row::sequenceData), jsonField(u"name", &Row::nameData),
                                      jsonField(u"subtitle", &Row::subtitleData),
                                      jsonField(u"linkurl", &Row::linkurlData),
                                      jsonField(u"imageurl", &Row::imageurlData),
                                      jsonField(u"viewstate", &Row::viewstateData),
                                      jsonField(u"isapp", &Row::isappData), jsonField(u"downnum", &Row::downnumData),
                                      jsonField(u"releasedate", &Row::releasedateData));
    };
    // What the database returns decides whether the shared code reports success or a storing
    // failure.
    list.apply = [](const QList<Row> &rows) {
        return BVDataUsageDB::sharedBVDataUsageDB().applyNavCardModelsReply(rows);
    };
    QVariantMap payload;
    // The stamp is read under the same key that list.stampKey names, so the request asks for
    // changes since the stamp kept for this list.
    payload.insert(QStringLiteral("record"), requestRecords(tide::sentStamp(tide::keys::NavCardModellastUpdataTime)));
    payload.insert(QStringLiteral("platform"), QStringLiteral("2"));
    tide::sendIncrementalList(list, payload, std::move(Success), std::move(andFalure));
}
