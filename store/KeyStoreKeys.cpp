#include "store/KeyStoreKeys.h"

namespace tide::keys {

const QStringList &all()
{
    static const QStringList list = {
        // Session and identity.
        userKey, IDFA, backKey, loginKey, finallyTimes, loginState, imisKey, web_aes_code_key,
        // Introduction and first run.
        HasShowIntroduceView, isFirstInstall,
        // Sign-in, invitation, version, push.
        isDisplaySignModel, signstus, signNum, isHasedYaoQing, verSionUpddataHongDian, isUploadToken,
        // Balance and reminder thresholds.
        pageAllUse, pageHasUse, usePageNow, useFlowType, useFlowNow, realTimes, locationProvince,
        // Usage totals.
        flowAllUse, flowHasUse, flowNowCanAllUse, flowNowCanAllUsePersent, flowNowMonthkey,
        beyondFlownew, beyondFlowlast, flowPayBegintime, flowEndDaysKey, flowEndMonthsKey,
        mianFeiYuYinZongShiJian, mianFeiYuYinYiYong, mianFeiDuanXinZongTiaoShu,
        mianFeiDuanXinYiYing,
        // Metering and uploads.
        systemtime, DataCountersWS, DataCountersWR, DataCountersGS, DataCountersGR, time,
        upLoadUserActionsTime,
        // List update stamps.
        lastUpdateRecomandA, lastUpdateRecomandY, lastUpdateRecomandP, lastUpdateRecomandK,
        lastupdateJiaYouBao, hotWordsLastUpdataTime, searchModesLastUpdadtaTime,
        websiteListLastUpdataTime, NavCardModellastUpdataTime, NavCardSortingLastUpdataTime,
    };
    return list;
}

const QStringList &credentialKeys()
{
    static const QStringList list = {backKey, loginKey, imisKey};
    return list;
}

} // namespace tide::keys
