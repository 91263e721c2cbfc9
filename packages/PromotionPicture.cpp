#include "packages/PromotionPicture.h"

#include "packages/LogCategories.h"
#include "platform/ui/ImageView.h"
#include "platform/pictures/RemoteImage.h"

#include <QByteArray>
#include <QDebug>
#include <QStringDecoder>

namespace tide {

Text unescapedPictureAddress(const Text &address)
{
    if (!address)
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromPercentEncoding(address->toUtf8());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

void loadPromotionPicture(ImageView *view, const Text &address, const QPixmap &placeholder)
{
    if (!view)
        return;
    view->setImage(placeholder);
    const Text unescaped = unescapedPictureAddress(address);
    if (!unescaped || unescaped->isEmpty()) {
        qCInfo(lcPackages) << "image Failure";
        return;
    }
    setImageWithURL(view, *unescaped, placeholder, [](const QPixmap &, bool ok) {
        if (!ok)
            qCInfo(lcPackages) << "image Failure";
    });
}

} // namespace tide
