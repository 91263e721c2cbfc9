/*
 * Supplies the store-failure text and a list's stored stamp, sent as empty text when it tests
 * empty.
 */
#include "service/ListSyncRequest.h"

#include "common/NSStringAddition.h"

namespace tide {

QString storeFailedText()
{
    return QStringLiteral("数据保存失败，请稍后再试！");
}

QString sentStamp(const char *key)
{
    const Text stamp = BVEncryptionKeyStore::stored(key);
    return NSStringAddition::isEmpty(stamp) ? QString() : *stamp;
}

} // namespace tide
