/*
 * Builds blank drawing canvases at the device scale and paints a PictureView's single picture in
 * one of three content modes. The setters only store the picture or mode and ask for a repaint.
 * paintEvent then chooses the target rectangle and hands the drawing to the ShownPicture member,
 * which setImage clears whenever a new picture arrives.
 */
#include "common/PictureView.h"

#include "platform/services/DeviceInfo.h"

#include <QPainter>
#include <cmath>

namespace tide {

QImage makeCanvas(const QSizeF &points)
{
    const qreal scale = DeviceInfo::scale();
    // Each side is rounded up to whole pixels and kept at least 1, so a zero or fractional point
    // size still yields a valid image; e.g. 10.2 points at scale 2 gives 21 pixels.
    QImage canvas(qMax(1, qCeil(points.width() * scale)), qMax(1, qCeil(points.height() * scale)),
                  QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(scale);
    canvas.fill(Qt::transparent);
    return canvas;
}

PictureView::PictureView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PictureView::setImage(const QPixmap &image, const QMarginsF &capInsets)
{
    m_image = image;
    m_capInsets = capInsets;
    m_shown.clear();
    update();
}

void PictureView::setContentMode(ContentMode mode)
{
    m_mode = mode;
    update();
}

void PictureView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    const QRectF bounds(rect());
    // Natural size in points is the pixel size over the pixmap's own ratio: 200×100 pixels at
    // ratio 2 is 100×50 points.
    const QSizeF natural = QSizeF(m_image.size()) / m_image.devicePixelRatio();
    switch (m_mode) {
    case ScaleToFill:
        m_shown.drawStretched(painter, bounds, m_image, m_capInsets);
        break;
    case AspectFit: {
        QSizeF fitted = natural.scaled(bounds.size(), Qt::KeepAspectRatio);
        QRectF r(QPointF(0, 0), fitted);
        r.moveCenter(bounds.center());
        m_shown.draw(painter, r, m_image);
        break;
    }
    case Center: {
        QRectF r(QPointF(0, 0), natural);
        r.moveCenter(bounds.center());
        m_shown.draw(painter, r, m_image);
        break;
    }
    }
}

} // namespace tide
