#pragma once
// The names of every entry the program keeps in the key store, letter for
// letter as stored (odd spellings included: stored files depend on them).
// Use the constants rather than retyping a name.
#include <QStringList>

namespace tide::keys {

// Session and identity.
inline constexpr char userKey[] = "userKey";
inline constexpr char IDFA[] = "IDFA";
inline constexpr char backKey[] = "backKey";
inline constexpr char loginKey[] = "loginKey";
inline constexpr char finallyTimes[] = "finallyTimes";
inline constexpr char loginState[] = "loginState";
inline constexpr char imisKey[] = "imisKey";
inline constexpr char web_aes_code_key[] = "web_aes_code_key";

// Introduction and first run.
inline constexpr char HasShowIntroduceView[] = "HasShowIntroduceView";
inline constexpr char isFirstInstall[] = "isFirstInstall";

// Sign-in, invitation, version, push.
inline constexpr char isDisplaySignModel[] = "isDisplaySignModel";
inline constexpr char signstus[] = "signstus";
inline constexpr char signNum[] = "signNum";
inline constexpr char isHasedYaoQing[] = "isHasedYaoQing";
inline constexpr char verSionUpddataHongDian[] = "verSionUpddataHongDian";
inline constexpr char isUploadToken[] = "isUploadToken";

// Balance and reminder thresholds.
inline constexpr char pageAllUse[] = "pageAllUse";
inline constexpr char pageHasUse[] = "pageHasUse";
inline constexpr char usePageNow[] = "usePageNow";
inline constexpr char useFlowType[] = "useFlowType";
inline constexpr char useFlowNow[] = "useFlowNow";
inline constexpr char realTimes[] = "realTimes";
inline constexpr char locationProvince[] = "locationProvince";

// Usage totals.
inline constexpr char flowAllUse[] = "flowAllUse";
inline constexpr char flowHasUse[] = "flowHasUse";
inline constexpr char flowNowCanAllUse[] = "flowNowCanAllUse";
inline constexpr char flowNowCanAllUsePersent[] = "flowNowCanAllUsePersent";
inline constexpr char flowNowMonthkey[] = "flowNowMonthkey";
inline constexpr char beyondFlownew[] = "beyondFlownew";
inline constexpr char beyondFlowlast[] = "beyondFlowlast";
inline constexpr char flowPayBegintime[] = "flowPayBegintime";
inline constexpr char flowEndDaysKey[] = "flowEndDaysKey";
inline constexpr char flowEndMonthsKey[] = "flowEndMonthsKey";
inline constexpr char mianFeiYuYinZongShiJian[] = "mianFeiYuYinZongShiJian";
inline constexpr char mianFeiYuYinYiYong[] = "mianFeiYuYinYiYong";
inline constexpr char mianFeiDuanXinZongTiaoShu[] = "mianFeiDuanXinZongTiaoShu";
inline constexpr char mianFeiDuanXinYiYing[] = "mianFeiDuanXinYiYing";

// Metering and uploads.
inline constexpr char systemtime[] = "systemtime";
inline constexpr char DataCountersWS[] = "DataCountersWS";
inline constexpr char DataCountersWR[] = "DataCountersWR";
inline constexpr char DataCountersGS[] = "DataCountersGS";
inline constexpr char DataCountersGR[] = "DataCountersGR";
inline constexpr char time[] = "time";
inline constexpr char upLoadUserActionsTime[] = "upLoadUserActionsTime";

// List update stamps.
inline constexpr char lastUpdateRecomandA[] = "lastUpdateRecomandA";
inline constexpr char lastUpdateRecomandY[] = "lastUpdateRecomandY";
inline constexpr char lastUpdateRecomandP[] = "lastUpdateRecomandP";
inline constexpr char lastUpdateRecomandK[] = "lastUpdateRecomandK";
inline constexpr char lastupdateJiaYouBao[] = "lastupdateJiaYouBao";
inline constexpr char hotWordsLastUpdataTime[] = "hotWordsLastUpdataTime";
inline constexpr char searchModesLastUpdadtaTime[] = "searchModesLastUpdadtaTime";
inline constexpr char websiteListLastUpdataTime[] = "websiteListLastUpdataTime";
inline constexpr char NavCardModellastUpdataTime[] = "NavCardModellastUpdataTime";
inline constexpr char NavCardSortingLastUpdataTime[] = "NavCardSortingLastUpdataTime";

// Every key above, in the order listed.
const QStringList &all();
// The secrets kept in the credential store rather than in the property list.
const QStringList &credentialKeys();

} // namespace tide::keys
