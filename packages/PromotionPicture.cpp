/*
 * Turns a stored picture address into a loadable one and binds it to an image view.
 * loadPromotionPicture runs the address through unescapedPictureAddress and records the last
 * address on the view as a dynamic property, so a row filled again with the same address starts no
 * new load.
 */
#include "packages/PromotionPicture.h"

#include "packages/LogCategories.h"
#include "platform/pictures/RemoteImage.h"
#include "platform/ui/ImageView.h"

#include <QByteArray>
#include <QDebug>
#include <QStringDecoder>

namespace tide {

Text unescapedPictureAddress(const Text &address)
{
    if (!address)
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromPercentEncoding(address->toUtf8());
    // Stateless decoding, with hasError checked afterwards: bytes that are not valid UTF-8 after
    // unescaping, e.g. a lone "%FF", give no text at all rather than replacement characters.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

void loadPromotionPicture(ImageView *view, const Text &address, const QPixmap &placeholder)
{
    static const char *const kGiven = "tidePromotionAddress";
    if (!view)
        return;
    const Text unescaped = unescapedPictureAddress(address);
    const bool fetchable = unescaped && !unescaped->isEmpty();
    // Same address as last time: the earlier load, or what it showed, stays as it is.
    if (fetchable && view->property(kGiven).toString() == *unescaped)
        return;
    view->setProperty(kGiven, fetchable ? *unescaped : QString());
    view->setImage(placeholder);
    // Bound even without an address, so that a picture the view was given
    // before (a reused row's) shows no more.
    setImageWithURL(view, fetchable ? *unescaped : QString(), placeholder, [](const QPixmap &, bool ok) {
        if (!ok)
            qCInfo(lcPackages) << "image Failure";
    });
}

} // namespace tide
