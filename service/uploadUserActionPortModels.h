#pragma once
// Uploads the usage-statistics counters (how often each counted screen was
// opened) to the portal.
#include "service/PortRequest.h"

#include <QString>
#include <QVariantList>

class uploadUserActionPortModels
{
public:
    // Sends "imei", "usertel", "clienttype" "2", "version" and the counters
    // as "record" (one {"cfunid", "clicks", "ceneratedate"} per counter, as
    // tide::UsageStatistics::uploadEntries makes them). Success (code 1
    // only): the reply's "message" as text. Failure: "上报用户行为信息失败！"
    // for any other code (21 too: no re-login) or a reply that cannot be
    // read, the transport error's full description without a reply (the
    // error is logged). The server time is not kept.
    static void uploadUserActionWithUserActionsArr(const QVariantList &userActionsArr, PortSuccessBlock<QString> Success,
                                                   PortFailureBlock andFalure);

    // The usage tab's daily upload through tide::UsageStatistics: sends what
    // is pending (nothing, and false, when today's upload was accepted
    // already or nothing is counted); once the portal accepts it, the day is
    // marked and the counts it carried are taken off the table (counts made
    // meanwhile stay). The callbacks are those of the upload.
    static bool uploadPendingUserActions(PortSuccessBlock<QString> Success, PortFailureBlock andFalure);
};
