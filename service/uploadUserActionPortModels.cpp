/*
 * Uploads screen-usage counts. uploadUserActionWithUserActionsArr sends the records it is given as
 * an "up" request that accepts only code 1, keeps no server time and still completes after a
 * log-out. uploadPendingUserActions takes the pending upload from tide::UsageStatistics and sends
 * its rows through the first method. It marks the upload done only from the success callback, so a
 * failed upload is sent again next time.
 */
#include "service/uploadUserActionPortModels.h"

#include "common/NSStringAddition.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"
#include "store/UsageStatistics.h"

void uploadUserActionPortModels::uploadUserActionWithUserActionsArr(const QVariantList &userActionsArr,
                                                                    PortSuccessBlock<QString> Success,
                                                                    PortFailureBlock andFalure)
{
    // An absent value is sent as an empty QVariant rather than an empty string.
    auto text = [](const tide::Text &value) { return value ? QVariant(*value) : QVariant(); };
    tide::PortRequest request = tide::PortRequest::up(QStringLiteral("OtherAction"), QStringLiteral("uploadLog"));
    request.test = tide::PortCodeTest::EqualsOne;
    request.storesServerTime = false;
    // The counts are the device's, whoever is logged in: an answer after a
    // log-out still takes them off the table, or they would count twice.
    request.endsWithItsLogin = false;
    request.payload.insert(QStringLiteral("imei"), text(BVEncryptionKeyStore::stored(tide::keys::IDFA)));
    request.payload.insert(QStringLiteral("clienttype"), QStringLiteral("2"));
    request.payload.insert(QStringLiteral("version"), text(NSStringAddition::getMyVersion()));
    request.payload.insert(QStringLiteral("record"), userActionsArr);
    request.accepted = [Success](const tide::PortReply &reply) {
        const tide::JsonValue none;
        if (Success)
            Success((reply.json ? *reply.json : none).memberFormatted(u"message"));
    };
    request.failed = [andFalure](const tide::PortFailure &why) {
        if (andFalure)
            andFalure(why.transport() ? why.error.description : QStringLiteral("上报用户行为信息失败！"));
    };
    request.send();
}

bool uploadUserActionPortModels::uploadPendingUserActions(PortSuccessBlock<QString> Success, PortFailureBlock andFalure)
{
    const std::optional<tide::UsageStatistics::Upload> upload = tide::UsageStatistics::pendingUpload();
    if (!upload)
        return false;
    uploadUserActionWithUserActionsArr(
        tide::UsageStatistics::uploadEntries(upload->rows),
        [upload = *upload, Success](const QString &message) {
            // Marked before Success runs; on failure nothing is marked and the same counts stay
            // pending.
            tide::UsageStatistics::uploadSucceeded(upload);
            if (Success)
                Success(message);
        },
        std::move(andFalure));
    // True only says a request was started, not that the portal accepted it.
    return true;
}
