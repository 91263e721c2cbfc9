#pragma once
// The operator's promotions, kept in recommandTable by promotion code and
// brought up to date one update type at a time ("A", "Y", "P", "K"). Each
// type keeps its own stamp, the newest release date among the promotions it
// last learnt of ("lastUpdateRecomandA", ... "lastUpdateRecomandK").
//
// What a caller does for one type:
//     RecommendNewFavorable::recommendNewFavorableWithSuccess(
//         success, failure, {RecommendNewFavorable::updateTypeEntry("Y")});
#include "platform/Text.h"
#include "service/PortRequest.h"
#include "store/ManageDatasPort.h"

#include <QList>
#include <QVariantList>
#include <QVariantMap>

class RecommendNewFavorable
{
public:
    // Sends the request for the update types of andTags (entries
    // {"lastupdatetime", "updatetype"}; callers pass one), ten rows a page.
    // A reply row marked "0" replaces the current promotion of its code or is
    // added, "1" removes every row of its code, other actions change nothing.
    // Success: the reply's rows, in order, less those whose code had a
    // current stored promotion and less those marked "1"; when rows new to
    // the table came, the greatest release date among them becomes the stamp
    // of the last entry's type. An empty list, with nothing stored, for a
    // message that is not a JSON array. A message that is empty once
    // decrypted calls neither callback. Failure: the portal's own message
    // when it refuses (code 10 or more), "最新优惠活动列表----获取数据失败！"
    // without a reply, "服务器返回的数据有误，请稍后再试！" for a reply that
    // cannot be read, or the text of a reply that could not be stored (the
    // stamp then stays). Code 21 starts the silent re-login and calls
    // neither callback. andEnddate is not used.
    static void recommendNewFavorableWithSuccess(PortSuccessBlock<QList<ManageDatasPort>> Success,
                                                 PortFailureBlock andFalure, const QVariantList &andTags,
                                                 const tide::Text &andEnddate = std::nullopt);

    // The stored stamp of "Y", "A", "P" or "K", or "" when none is stored; no
    // text for any other type.
    static tide::Text getLastUpdataTimeWithType(const QString &type);

    // The entry a caller sends for one type: {"lastupdatetime": its stamp
    // (or ""), "updatetype": type}.
    static QVariantMap updateTypeEntry(const QString &type);
};
