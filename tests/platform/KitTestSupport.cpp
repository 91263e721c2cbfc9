/*
 * Helpers for the kit's tests. ManualTime's destructor finishes leftover animations and then hands
 * the scheduler back to real time, and advance forwards to advanceTime. makeWindow shows a
 * fixed-size white key window and lets pending events run before returning it. noisePicture sets
 * each pixel from a hash of its coordinates, so the same size always gives the same picture.
 */
#include "KitTestSupport.h"
#include "TimeSteps.h"

#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

#include <QCoreApplication>

namespace tide::test {

ManualTime::~ManualTime()
{
    // Animations are finished while time is still manual, before the scheduler leaves manual mode.
    Animation::finishAll();
    Scheduler::instance().setManual(false);
}

void ManualTime::advance(qint64 ms)
{
    advanceTime(ms);
}

std::unique_ptr<QWidget> makeWindow()
{
    auto window = std::make_unique<QWidget>();
    window->setFixedSize(320, 568);
    setBackgroundColor(window.get(), Qt::white);
    window->show();
    setKeyWindow(window.get());
    // Lets the events queued by showing the window and making it key run before the caller uses
    // it.
    QCoreApplication::processEvents();
    return window;
}

QImage noisePicture(const QSize &size, bool opaque)
{
    QImage image(size, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            quint32 h = quint32(x) * 73856093u ^ quint32(y) * 19349663u;
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            // h >> 25 is 0 to 127, so translucent pixels get an alpha from 100 to 227 and are
            // never fully clear or fully opaque.
            const quint32 alpha = opaque ? 255 : 100 + (h >> 25);
            // The colour channels are the low three bytes of h; with alpha 255, premultiplying
            // leaves the opaque pixel unchanged.
            row[x] = qPremultiply(qRgba(int(h & 0xff), int((h >> 8) & 0xff), int((h >> 16) & 0xff), int(alpha)));
        }
    }
    return image;
}

} // namespace tide::test
