/*
 * Keeps the hot words up to date. It describes the incremental list (action, stamp key, failure
 * texts, row reading and the database step) and sends it with the last stamp. Sending, storing and
 * callbacks are left to sendIncrementalList.
 */
#include "service/NavhotwordPortModels.h"

#include "service/ListSyncRequest.h"
#include "store/KeyStoreKeys.h"

void NavhotwordPortModels::NavhotwordWithSuccess(PortSuccessBlock<QList<NavhotwordDatas>> Success,
                                                 PortFailureBlock andFalure)
{
    using tide::jsonField;
    using Row = NavhotwordDatas;
    tide::IncrementalList<Row> list;
    list.action = QStringLiteral("NavhotwordAction");
    list.method = QStringLiteral("gethotword");
    list.stampKey = tide::keys::hotWordsLastUpdataTime;
    list.refusedText = QStringLiteral("获取WebSite数据失败！");
    list.transportText = QStringLiteral("获取获取WebSite失败！");
    // Each named member is copied into its field; a member the row lacks becomes the null text.
    list.read = [](const tide::JsonValue &rows) {
        return tide::jsonRecords<Row>(rows, tide::MissingMember::NullText,
                                      jsonField(u"actiontype", &Row::actiontypeData), jsonField(u"id", &Row::idData),
                                      jsonField(u"hotword", &Row::hotwordData),
                                      jsonField(u"keyinfo", &Row::keyinfoData), jsonField(u"url", &Row::urlData),
                                      jsonField(u"hotlevel", &Row::hotlevelData),
                                      jsonField(u"hottype", &Row::hottypeData),
                                      jsonField(u"hottypevalue", &Row::hottypevalueData),
                                      jsonField(u"releasedate", &Row::releasedateData),
                                      jsonField(u"searchtype", &Row::searchtypeData));
    };
    // The database's result decides whether the shared code reports success or a storing failure.
    list.apply = [](const QList<Row> &rows) {
        return BVDataUsageDB::sharedBVDataUsageDB().applyHotWordsReply(rows);
    };
    QVariantMap payload;
    // Unlike the card entries, whose six records each carry the stamp, the hot words send one
    // top-level "lastupdatetime".
    payload.insert(QStringLiteral("lastupdatetime"), tide::sentStamp(tide::keys::hotWordsLastUpdataTime));
    payload.insert(QStringLiteral("platform"), QStringLiteral("2"));
    tide::sendIncrementalList(list, payload, std::move(Success), std::move(andFalure));
}
