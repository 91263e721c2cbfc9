#pragma once
// Pictures made another size as Qt's smooth scaling makes them, by the
// calling thread alone.
//
// QImage::scaled() and QPixmap::scaled() with Qt::SmoothTransformation hand
// the rows of a picture of 128 Ki pixels or more to Qt's global thread pool
// and wait for them, which on a busy machine waits for those threads to get
// a processor. smoothScaled() computes the same pixels, with the same
// weights and the same rounding, on the thread that calls it.
#include <QImage>
#include <QPixmap>
#include <QSize>

namespace tide {

// `image` made `size` pixels large, as QImage::scaled(size,
// Qt::IgnoreAspectRatio, Qt::SmoothTransformation) makes a picture of 32-bit
// RGB (Format_RGB32) or premultiplied ARGB (Format_ARGB32_Premultiplied); a
// picture of another format is first converted to the one of them that
// keeps its transparency. The size, format and device pixel ratio are the
// result's as Qt gives them.
QImage smoothScaled(const QImage &image, const QSize &size);

// `pixmap` made to fit `size` pixels as QPixmap::scaled(size, aspectMode,
// Qt::SmoothTransformation) makes it.
QPixmap smoothScaled(const QPixmap &pixmap, const QSize &size, Qt::AspectRatioMode aspectMode);

} // namespace tide
