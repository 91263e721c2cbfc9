/*
 * Sends the package-balance query and stores what a usable reply carries.
 * userFlowUsageFlowWithSuccess builds a read-only "down" request; its holdsWhatItNeeds check lets
 * through only a JSON object with the three totals and a "pitems" that is absent, null or an
 * array. accepted hands that JSON to storeReply, which reads the totals and items, keeps data
 * items whole, folds voice and text items into four sums, writes the tables and key store, and
 * returns the record the success callback receives. failed turns every failure into a text and a
 * code.
 */
#include "service/UserFlowUsagePortModels.h"

#include "common/NSStringAddition.h"
#include "service/LogCategories.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

#include <QDebug>

namespace {

// Plain decimal text with no unit or grouping, e.g. 150 gives "150".
QString sumText(qint64 sum)
{
    return QString::number(sum);
}

} // namespace

UserFlowAll UserFlowUsagePortModels::storeReply(const tide::JsonValue &reply)
{
    using tide::jsonField;
    UserFlowAll flowAll;
    // Read with MissingMember::Absent, so a total the reply lacks leaves its optional field empty
    // instead of holding a text.
    tide::readJsonMembers(flowAll, reply, tide::MissingMember::Absent,
                          jsonField(u"alluse", &UserFlowAll::allUseData),
                          jsonField(u"hasuse", &UserFlowAll::hasUseData),
                          jsonField(u"paybegintime", &UserFlowAll::payBeginTimeData),
                          jsonField(u"payendtime", &UserFlowAll::payEndTimeData),
                          jsonField(u"remainuse", &UserFlowAll::remainUseData),
                          jsonField(u"time", &UserFlowAll::timeData),
                          jsonField(u"todayuse", &UserFlowAll::todayUseData),
                          jsonField(u"unit", &UserFlowAll::unitData));
    // Set to an empty list rather than left absent, so the loop's append has a list to add to and
    // a reply with no data packages still hands back an empty list.
    flowAll.pltems = QList<UserFlowUsageDatas>();

    // The first day of the next billing period; "(null)" when the period
    // end is not a day.
    BVEncryptionKeyStore::store(tide::formatObject(NSStringAddition::getAfterOneDayTimeWithYMd(flowAll.payEndTimeData)),
                                tide::keys::flowPayBegintime);

    const tide::JsonValue *pitems = reply.member(u"pitems");
    // A reply without "pitems" gives no items, so the sums below stay 0.
    const QList<UserFlowUsageDatas> items = pitems
        ? tide::jsonRecords<UserFlowUsageDatas>(*pitems, tide::MissingMember::Absent,
                                                jsonField(u"type", &UserFlowUsageDatas::typeData),
                                                jsonField(u"scope", &UserFlowUsageDatas::scopeData),
                                                jsonField(u"id", &UserFlowUsageDatas::idData),
                                                jsonField(u"name", &UserFlowUsageDatas::nameData),
                                                jsonField(u"alluse", &UserFlowUsageDatas::allUseData),
                                                jsonField(u"hasuse", &UserFlowUsageDatas::hasUseData),
                                                jsonField(u"remainuse", &UserFlowUsageDatas::remainUseData),
                                                jsonField(u"unit", &UserFlowUsageDatas::unitData),
                                                jsonField(u"begintime", &UserFlowUsageDatas::beginTimeData),
                                                jsonField(u"endtime", &UserFlowUsageDatas::endTimeData),
                                                jsonField(u"remark", &UserFlowUsageDatas::remarkData),
                                                jsonField(u"enable", &UserFlowUsageDatas::enableData))
        : QList<UserFlowUsageDatas>();

    // Types 0 to 19 are data packages; 20 free voice, 30 free text messages;
    // every other type is dropped.
    qint64 voiceAll = 0, voiceUsed = 0, smsAll = 0, smsUsed = 0;
    // Example: items of types 3, 20 (alluse 100, hasuse 40), 20 (50, 10) and 30 leave only the
    // type-3 item in pltems, voiceAll 150 and voiceUsed 50, with the type-30 item adding to the
    // text-message sums.
    for (const UserFlowUsageDatas &item : items) {
        const int type = tide::intValue(item.typeData.value_or(QString()));
        // Read for every item but used only for types 20 and 30; data items keep their own texts.
        const qint64 all = tide::intValue(item.allUseData.value_or(QString()));
        const qint64 used = tide::intValue(item.hasUseData.value_or(QString()));
        if (type >= 0 && type <= 19) {
            flowAll.pltems->append(item);
        } else if (type == 20) {
            voiceAll += all;
            voiceUsed += used;
        } else if (type == 30) {
            smsAll += all;
            smsUsed += used;
        }
    }

    // The totals and the data items replace the tables' rows in one go.
    if (!BVDataUsageDB::sharedBVDataUsageDB().replaceDataWithAllFlowData(flowAll))
        qCInfo(lcService).noquote() << "package balance: the tables could not be written";

    // The four sums are stored even when the table write failed, and as "0" for a kind no item
    // carried.
    BVEncryptionKeyStore::store(sumText(voiceAll), tide::keys::mianFeiYuYinZongShiJian);
    BVEncryptionKeyStore::store(sumText(voiceUsed), tide::keys::mianFeiYuYinYiYong);
    BVEncryptionKeyStore::store(sumText(smsAll), tide::keys::mianFeiDuanXinZongTiaoShu);
    BVEncryptionKeyStore::store(sumText(smsUsed), tide::keys::mianFeiDuanXinYiYing);
    return flowAll;
}

void UserFlowUsagePortModels::userFlowUsageFlowWithSuccess(PortSuccessBlock<UserFlowAll> Success,
                                                           FailureBlock andFalure, int andTags)
{
    // Accepted for the callers' sake; the request is the same whatever it holds.
    Q_UNUSED(andTags);
    tide::PortRequest request =
        tide::PortRequest::down(QStringLiteral("PackageBalanceActionNew2"), QStringLiteral("getPackageBalance"));
    request.onlyReads = true;
    request.shape = tide::PortMessageShape::Object;
    // The period's totals; the package items may be missing (no packages),
    // but not something else in their place.
    request.holdsWhatItNeeds = [](const tide::JsonValue &json) {
        // A "pitems" that is an object, text or number makes the reply fail this check, so nothing
        // is stored.
        const tide::JsonValue *items = json.member(u"pitems");
        return tide::hasMembers(json, {u"alluse", u"hasuse", u"remainuse"})
            && (!items || items->isNull() || items->isArray());
    };
    request.accepted = [Success](const tide::PortReply &reply) {
        // Storing runs before Success, so the callback already finds the tables and keys updated.
        const UserFlowAll flowAll = storeReply(*reply.json);
        if (Success)
            Success(flowAll);
    };
    request.failed = [andFalure](const tide::PortFailure &why) {
        if (!andFalure)
            return;
        // A refusal passes the portal's own message and code on; the two other cases report code
        // "0".
        if (why.refused())
            andFalure(why.replyMessage(), why.replyCode());
        else if (why.transport())
            andFalure(why.error.localizedDescription, QStringLiteral("0"));
        else
            andFalure(tide::unreadableReplyText(), QStringLiteral("0"));
    };
    request.send();
}
