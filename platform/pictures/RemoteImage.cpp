/*
 * Binds an image view's image, or a button's image or background of a state, to a picture address
 * through the shared loader's showInView. Each function gives the loader a place name, a setter
 * that puts a pixmap in that place and a getter of what the place shows now.
 */
#include "platform/pictures/RemoteImage.h"

#include "platform/pictures/ImageLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include <QPointer>
#include <utility>

namespace tide {

void setImageWithURL(ImageView *view, const QString &address, const QPixmap &placeholder, ImageCompletion done)
{
    // The guarded pointer turns null once the view is destroyed: the setter then does nothing and
    // the getter gives a null pixmap.
    QPointer<ImageView> ref(view);
    ImageLoader::shared().showInView(
        view, "image", address, placeholder,
        [ref](const QPixmap &p) {
            if (ref)
                ref->setImage(p);
        },
        [ref] { return ref ? ref->image() : QPixmap(); }, std::move(done));
}

void setImageWithURL(Button *button, const QString &address, int state, const QPixmap &placeholder,
                     ImageCompletion done)
{
    QPointer<Button> ref(button);
    // The state number joins the place name, so state 2 gives "image2" here and "background2"
    // below: each state's image and background are places of their own, each keeping its own last
    // address.
    ImageLoader::shared().showInView(
        button, "image" + QByteArray::number(state), address, placeholder,
        [ref, state](const QPixmap &p) {
            if (ref)
                ref->setImage(p, state);
        },
        [ref, state] { return ref ? ref->image(state) : QPixmap(); }, std::move(done));
}

void setBackgroundImageWithURL(Button *button, const QString &address, int state, const QPixmap &placeholder,
                               ImageCompletion done)
{
    QPointer<Button> ref(button);
    ImageLoader::shared().showInView(
        button, "background" + QByteArray::number(state), address, placeholder,
        [ref, state](const QPixmap &p) {
            if (ref)
                ref->setBackgroundImage(p, state);
        },
        [ref, state] { return ref ? ref->backgroundImage(state) : QPixmap(); }, std::move(done));
}

} // namespace tide
