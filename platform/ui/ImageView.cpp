/*
 * A widget that paints one pixmap: the highlighted image while highlighted and one is set,
 * otherwise the image. An image given by name is decoded by image() only at the first paint or
 * size query. Painting works out a target rectangle from the content mode and leaves the drawing
 * to ShownPicture, which is cleared whenever the image changes.
 */
#include "platform/ui/ImageView.h"

#include "platform/images/Images.h"

#include <QPainter>

namespace tide {

ImageView::ImageView(QWidget *parent)
    : QWidget(parent)
{
    // Like the phone's image views, it lets touches through to what is below
    // unless told otherwise.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

ImageView::ImageView(const QPixmap &image, QWidget *parent)
    : ImageView(parent)
{
    setImage(image);
    // Only a non-null image sizes the view; an empty one keeps its current size.
    if (!image.isNull())
        resize(sizeHint());
}

void ImageView::setImage(const QPixmap &image)
{
    // The pending name is dropped; otherwise image() would later replace the new pixmap with the
    // named one.
    m_pendingName.clear();
    m_image = image;
    m_shown.clear();
    updateGeometry();
    update();
}

void ImageView::setImageNamed(const QString &name)
{
    m_image = QPixmap();
    m_shown.clear();
    m_pendingName = name;
    updateGeometry();
    update();
}

QPixmap ImageView::image() const
{
    if (!m_pendingName.isEmpty()) {
        // Both members are mutable so that this const accessor can decode and cache the named
        // image.
        m_image = imageNamed(m_pendingName);
        m_pendingName.clear();
    }
    return m_image;
}

void ImageView::setHighlightedImage(const QPixmap &image)
{
    m_highlightedImage = image;
    update();
}

void ImageView::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void ImageView::setContentMode(ContentMode mode)
{
    m_mode = mode;
    update();
}

QSize ImageView::sizeHint() const
{
    const QPixmap shown = image();
    if (shown.isNull())
        return QSize(0, 0);
    return shown.deviceIndependentSize().toSize();
}

void ImageView::sizeToFit()
{
    resize(sizeHint());
}

void ImageView::paintEvent(QPaintEvent *)
{
    const QPixmap shown = (m_highlighted && !m_highlightedImage.isNull()) ? m_highlightedImage : image();
    if (shown.isNull())
        return;
    QPainter p(this);
    const QRectF bounds = rect();
    const QSizeF natural = shown.deviceIndependentSize();
    QRectF target = bounds;
    switch (m_mode) {
    case ScaleToFill:
        break;
    case ScaleAspectFit:
    case ScaleAspectFill: {
        QSizeF s = natural;
        // For example, a 100×50 image in 40×40 bounds: fit gives 40×20 at (0,10); fill gives 80×40
        // at (-20,0), clipped to the bounds.
        s.scale(bounds.size(), m_mode == ScaleAspectFit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
        target = QRectF(QPointF((bounds.width() - s.width()) / 2, (bounds.height() - s.height()) / 2), s);
        p.setClipRect(bounds);
        break;
    }
    case Center:
        // Center keeps the natural size and can hang over the edges; for example, a 60-wide image
        // in a 40-wide view starts at x = -10.
        target = QRectF(QPointF((bounds.width() - natural.width()) / 2, (bounds.height() - natural.height()) / 2),
                        natural);
        break;
    }
    m_shown.draw(p, target, shown);
}

} // namespace tide
