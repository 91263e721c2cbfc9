#include "service/ListSyncRequest.h"

#include "common/NSStringAddition.h"

namespace tide {

QString storeFailedText()
{
    return QStringLiteral("数据保存失败，请稍后再试！");
}

QString sentStamp(const char *key)
{
    const Text stamp = BVEncryptionKeyStore::encrytionKeyStoreFindWith(QString::fromLatin1(key));
    return NSStringAddition::isEmpty(stamp) ? QString() : *stamp;
}

void storeText(const Text &value, const char *key)
{
    BVEncryptionKeyStore::storeKeyForeEncryption(value, QString::fromLatin1(key));
}

} // namespace tide
