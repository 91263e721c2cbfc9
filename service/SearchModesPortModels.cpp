/*
 * Describes the search-engine list to the shared incremental-list sender and sends it. Rows are
 * read from the reply's JSON by member name into SearchModesDatas and handed to the usage database
 * to be stored. The request carries the stored stamp and platform "2". The sender, not this
 * method, decides when each callback runs.
 */
#include "service/SearchModesPortModels.h"

#include "service/ListSyncRequest.h"
#include "store/KeyStoreKeys.h"

void SearchModesPortModels::SearchModesWithSuccess(PortSuccessBlock<QList<SearchModesDatas>> Success,
                                                   PortFailureBlock andFalure)
{
    using tide::jsonField;
    using Row = SearchModesDatas;
    tide::IncrementalList<Row> list;
    list.action = QStringLiteral("SearchModeAction");
    list.method = QStringLiteral("getSearchModes");
    // This is the same key the payload's lastupdatetime is read from below. The two must name one
    // stamp, or each request would ask for changes since the wrong time.
    list.stampKey = tide::keys::searchModesLastUpdadtaTime;
    // Needed for the header's promise of an empty list, not a failure, when the reply has no rows.
    list.successWithoutRows = true;
    list.refusedText = QStringLiteral("获取SearchMode数据失败！");
    list.transportText = QStringLiteral("获取获取SearchMode失败！");
    list.read = [](const tide::JsonValue &rows) {
        return tide::jsonRecords<Row>(rows, tide::MissingMember::NullText,
                                      jsonField(u"actiontype", &Row::actiontypeData), jsonField(u"id", &Row::idData),
                                      jsonField(u"searchname", &Row::searchnameData),
                                      jsonField(u"acoloricon", &Row::acoloriconData),
                                      jsonField(u"multicolour", &Row::multicolourData),
                                      jsonField(u"searchurl", &Row::searchurlData), jsonField(u"type", &Row::typeData),
                                      jsonField(u"sequence", &Row::sequenceData),
                                      jsonField(u"viewstate", &Row::viewstateData),
                                      jsonField(u"releasedate", &Row::releasedateData));
    };
    list.apply = [](const QList<Row> &rows) {
        return BVDataUsageDB::sharedBVDataUsageDB().applySearchModelsReply(rows);
    };
    QVariantMap payload;
    payload.insert(QStringLiteral("lastupdatetime"), tide::sentStamp(tide::keys::searchModesLastUpdadtaTime));
    payload.insert(QStringLiteral("platform"), QStringLiteral("2"));
    tide::sendIncrementalList(list, payload, std::move(Success), std::move(andFalure));
}
