#pragma once
// The names of every entry the program keeps in the key store, letter for
// letter as stored (odd spellings included: stored files depend on them).
// Use the constants rather than retyping a name.
#include <QStringList>

namespace tide::keys {

// Every key, once: KEY(name) for each, in groups. The constant of a key is
// its name, letter for letter, and all() lists them in this order.
// clang-format off
#define TIDE_KEY_STORE_KEYS(KEY) \
    /* Session and identity. */ \
    KEY(userKey) KEY(IDFA) KEY(backKey) KEY(loginKey) KEY(finallyTimes) KEY(loginState) KEY(imisKey) \
    KEY(web_aes_code_key) \
    /* Introduction and first run. */ \
    KEY(HasShowIntroduceView) KEY(isFirstInstall) \
    /* Sign-in, invitation, version, push. */ \
    KEY(isDisplaySignModel) KEY(signstus) KEY(signNum) KEY(isHasedYaoQing) KEY(verSionUpddataHongDian) \
    KEY(isUploadToken) \
    /* Balance and reminder thresholds. */ \
    KEY(pageAllUse) KEY(pageHasUse) KEY(usePageNow) KEY(useFlowType) KEY(useFlowNow) KEY(realTimes) \
    KEY(locationProvince) \
    /* Usage totals. */ \
    KEY(flowAllUse) KEY(flowHasUse) KEY(flowNowCanAllUse) KEY(flowNowCanAllUsePersent) KEY(flowNowMonthkey) \
    KEY(beyondFlownew) KEY(beyondFlowlast) KEY(flowPayBegintime) KEY(flowEndDaysKey) KEY(flowEndMonthsKey) \
    KEY(mianFeiYuYinZongShiJian) KEY(mianFeiYuYinYiYong) KEY(mianFeiDuanXinZongTiaoShu) \
    KEY(mianFeiDuanXinYiYing) \
    /* Metering and uploads. */ \
    KEY(systemtime) KEY(DataCountersWS) KEY(DataCountersWR) KEY(DataCountersGS) KEY(DataCountersGR) KEY(time) \
    KEY(upLoadUserActionsTime) \
    /* List update stamps. */ \
    KEY(lastUpdateRecomandA) KEY(lastUpdateRecomandY) KEY(lastUpdateRecomandP) KEY(lastUpdateRecomandK) \
    KEY(lastupdateJiaYouBao) KEY(hotWordsLastUpdataTime) KEY(searchModesLastUpdadtaTime) \
    KEY(websiteListLastUpdataTime) KEY(NavCardModellastUpdataTime) KEY(NavCardSortingLastUpdataTime)
// clang-format on

#define TIDE_KEY_STORE_KEY(name) inline constexpr char name[] = #name;
TIDE_KEY_STORE_KEYS(TIDE_KEY_STORE_KEY)
#undef TIDE_KEY_STORE_KEY

// Every key of TIDE_KEY_STORE_KEYS, in the order listed.
const QStringList &all();
// The secrets kept in the credential store rather than in the property list.
const QStringList &credentialKeys();
// The keys whose value says which rows the database holds: the lists'
// update stamps, the last day and month of the usage downloads, and the
// key store's copy of the metering reading (the traffic counted up to it).
const QStringList &rowStamps();

} // namespace tide::keys
