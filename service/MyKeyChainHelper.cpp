#include "service/MyKeyChainHelper.h"

#include "platform/disk/CredentialStore.h"

#include <QStringDecoder>

// Each item holds its text as UTF-8; bytes that are not valid UTF-8 cannot be
// read back and count as no value.

void MyKeyChainHelper::saveValue(const tide::Text &value, const QString &withService, tide::DiskWriter::Done done)
{
    // As on the phone (delete, then add), a save that fails leaves no item
    // rather than the older value.
    if (value)
        tide::CredentialStore::store(withService, value->toUtf8(), std::move(done));
    else
        tide::CredentialStore::remove(withService, std::move(done));
}

tide::Text MyKeyChainHelper::getValueWithService(const QString &service)
{
    const std::optional<QByteArray> bytes = tide::CredentialStore::find(service);
    if (!bytes)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

void MyKeyChainHelper::deleteWithService(const QString &service)
{
    tide::CredentialStore::remove(service);
}
