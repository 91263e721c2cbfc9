/*
 * Fetches the site list as an incremental update. It fills a tide::IncrementalList with the
 * action, method, stamp key, two fixed failure texts, a reader that turns reply rows into records
 * and an applier that writes them to the database. It then hands the list and the payload to
 * tide::sendIncrementalList.
 */
#include "service/WebSiteListPortModels.h"

#include "service/ListSyncRequest.h"
#include "store/KeyStoreKeys.h"

void WebSiteListPortModels::WebSiteListWithSuccess(PortSuccessBlock<QList<WebSiteListDatas>> Success,
                                                   PortFailureBlock andFalure)
{
    using tide::jsonField;
    using Row = WebSiteListDatas;
    tide::IncrementalList<Row> list;
    list.action = QStringLiteral("WebsiteListAction");
    list.method = QStringLiteral("getweblist");
    // The same key names the stamp sent in the payload, so the stamp sent and the stamp kept stay
    // paired.
    list.stampKey = tide::keys::websiteListLastUpdataTime;
    list.refusedText = QStringLiteral("获取WebSite数据失败！");
    list.transportText = QStringLiteral("获取获取WebSite失败！");
    list.read = [](const tide::JsonValue &rows) {
        // MissingMember::NullText, unlike the Absent mode of the package balance, so a row lacking
        // a member gets a null text for it.
        return tide::jsonRecords<Row>(rows, tide::MissingMember::NullText,
                                      jsonField(u"actiontype", &Row::actiontypeData), jsonField(u"id", &Row::idData),
                                      jsonField(u"type", &Row::typeData), jsonField(u"title", &Row::titleData),
                                      jsonField(u"image", &Row::imageData), jsonField(u"tips", &Row::tipsData),
                                      jsonField(u"url", &Row::urlData), jsonField(u"hotlevel", &Row::hotlevel),
                                      jsonField(u"expand", &Row::expandData),
                                      jsonField(u"parent_id", &Row::parent_idData),
                                      jsonField(u"level", &Row::levelData), jsonField(u"indexData", &Row::indexData),
                                      jsonField(u"releasedate", &Row::releaseData));
    };
    list.apply = [](const QList<Row> &rows) {
        // The database's result is passed back to sendIncrementalList as it stands.
        return BVDataUsageDB::sharedBVDataUsageDB().applyWebsiteListReply(rows);
    };
    QVariantMap payload;
    payload.insert(QStringLiteral("lastupdatetime"), tide::sentStamp(tide::keys::websiteListLastUpdataTime));
    payload.insert(QStringLiteral("platform"), QStringLiteral("2"));
    tide::sendIncrementalList(list, payload, std::move(Success), std::move(andFalure));
}
