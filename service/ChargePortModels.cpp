#include "service/ChargePortModels.h"

#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

void ChargePortModels::userWithSuccess(PortSuccessBlock<ChargePortDatas> Success, PortFailureBlock andFalure)
{
    tide::PortRequest request = tide::PortRequest::down(QStringLiteral("CostAction"), QStringLiteral("getFees"));
    request.onlyReads = true;
    request.shape = tide::PortMessageShape::Object;
    request.logsTransportError = false;
    // One of the two amounts at least (a missing one keeps the stored value).
    request.holdsWhatItNeeds = [](const tide::JsonValue &json) {
        return tide::hasAnyMember(json, {u"amount", u"usedamount"});
    };
    request.accepted = [Success](const tide::PortReply &reply) {
        const tide::Text amount = reply.json->memberText(u"amount");
        const tide::Text usedAmount = reply.json->memberText(u"usedamount");
        ChargePortDatas record;
        record.chargeAmount = amount.value_or(QString());
        record.chargePhonestate = reply.json->memberText(u"phonestate").value_or(QString());
        record.chargeUsedamount = usedAmount.value_or(QString());
        // A missing amount leaves the stored one as it was.
        BVEncryptionKeyStore::store(amount, tide::keys::pageAllUse);
        BVEncryptionKeyStore::store(usedAmount, tide::keys::pageHasUse);
        // The number the balance was asked for, even if another login has
        // changed "userKey" since.
        record.chargePhoneNumber = reply.sentUserTel.value_or(QString());
        if (Success)
            Success(record);
    };
    request.failed = [andFalure](const tide::PortFailure &) {
        if (andFalure)
            andFalure(QStringLiteral("获取数据失败！"));
    };
    request.send();
}
