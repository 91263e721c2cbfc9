#pragma once
// The program's images, looked up by the names the screens use
// ("fanhui-01.png"). Every image is made by the project's image generator at
// two device pixels per point.
#include "platform/images/PictureBuffer.h"

#include <QPixmap>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace tide {

// The folder of the generated resources (images, pages, default settings):
// $TIDE_RESOURCES, else "resources" beside the program, else share/tide of
// the installed layout, else the build tree's.
QString resourceDir();
// Full path of a resource file, e.g. "pages/yunze_agreement.html".
QString resourcePath(const QString &relative);

// The named image at the device scale; a null pixmap when there is none.
// Each image is decoded once. One decoded here rather than by a prefetch is
// logged at debug level ("tide.images").
QPixmap imageNamed(const QString &name);
// The named image's size in points, without decoding it when it has not been
// yet; empty when there is no such image.
QSizeF imageSize(const QString &name);
// Starts decoding the named image on another thread, for a screen that will
// ask for it soon; imageNamed() then takes the result, waiting for it when
// it is not ready yet. Awaited: the next frame shows it (the first screen's
// pictures), and the picture goes into memory that takes the fewest page
// faults; ahead: a later frame may (a page a swipe brings), and it takes no
// more memory than it needs (see PictureBuffer.h). Call from the main thread.
void prefetchImage(const QString &name, PictureWait wait = PictureWait::Awaited);
// The same for a batch of images, decoded one after the other on one other
// thread in the order given: one thread for the batch, as starting a thread
// costs too.
void prefetchImages(const QStringList &names, PictureWait wait = PictureWait::Awaited);
// Lets go of the named images, decoded or being decoded, for pictures a
// screen shows once and never again (the introduction's): their memory goes
// with the last view that shows them, and a later imageNamed() of one reads
// its file again. Call from the main thread.
void forgetImagesNamed(const QStringList &names);
// Forgets every decoded image, once those being decoded are done: the next
// imageNamed() of each reads its file again, as in a new process (the tests
// start the program many times in one).
void forgetImages();

} // namespace tide
