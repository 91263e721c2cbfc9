#pragma once
// What a screen uses to show a picture by its address: the phone's
// setImageWithURL:placeholderImage: on image views and buttons. The view
// shows the placeholder at once and the picture once it is there; only the
// last address asked for a place of a view (an image view's image, a
// button's image or background of a state) may change it. The optional
// done hears the outcome on the main thread: the picture and true, or a
// null pixmap and false; never once the view has gone or been given another
// address. How pictures are fetched, decoded and kept is the loader's
// business (platform/pictures/ImageLoader.h).
#include <QPixmap>
#include <QString>
#include <functional>

namespace tide {

class Button;
class ImageView;

using ImageCompletion = std::function<void(const QPixmap &image, bool ok)>;

void setImageWithURL(ImageView *view, const QString &address, const QPixmap &placeholder = QPixmap(),
                     ImageCompletion done = {});
// The same for a button's image or background image of a state.
void setImageWithURL(Button *button, const QString &address, int state, const QPixmap &placeholder = QPixmap(),
                     ImageCompletion done = {});
void setBackgroundImageWithURL(Button *button, const QString &address, int state,
                               const QPixmap &placeholder = QPixmap(), ImageCompletion done = {});

} // namespace tide
