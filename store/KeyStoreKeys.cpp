/*
 * Returns the key store's key names as string lists, each built once on first call and kept for
 * the program's life.
 */
#include "store/KeyStoreKeys.h"

namespace tide::keys {

const QStringList &all()
{
// Expands each key of the macro list to its name followed by a comma, so all() keeps the macro's
// order.
#define TIDE_KEY_STORE_KEY(name) QString::fromLatin1(name),
    static const QStringList list = {TIDE_KEY_STORE_KEYS(TIDE_KEY_STORE_KEY)};
#undef TIDE_KEY_STORE_KEY
    return list;
}

const QStringList &credentialKeys()
{
    // The three key constants are character arrays, turned into strings here.
    static const QStringList list = {backKey, loginKey, imisKey};
    return list;
}

const QStringList &rowStamps()
{
    // This list's order is set here, not by the macro's groups.
    static const QStringList list = {lastUpdateRecomandA,
                                     lastUpdateRecomandY,
                                     lastUpdateRecomandP,
                                     lastUpdateRecomandK,
                                     lastupdateJiaYouBao,
                                     hotWordsLastUpdataTime,
                                     searchModesLastUpdadtaTime,
                                     websiteListLastUpdataTime,
                                     NavCardModellastUpdataTime,
                                     NavCardSortingLastUpdataTime,
                                     flowEndDaysKey,
                                     flowEndMonthsKey,
                                     systemtime,
                                     DataCountersWS,
                                     DataCountersWR,
                                     DataCountersGS,
                                     DataCountersGR,
                                     time};
    return list;
}

} // namespace tide::keys
