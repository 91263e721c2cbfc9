#include "common/PictureView.h"

#include "platform/services/DeviceInfo.h"

#include <QPainter>
#include <cmath>

namespace tide {

void drawStretchable(QPainter &painter, const QRectF &target, const QPixmap &image, const QMarginsF &caps)
{
    if (image.isNull() || target.isEmpty())
        return;
    const qreal dpr = image.devicePixelRatio();
    const QSizeF size = QSizeF(image.size()) / dpr;
    if (caps.isNull()) {
        painter.drawPixmap(target, image, QRectF(QPointF(0, 0), QSizeF(image.size())));
        return;
    }
    // Column and row edges in the picture (points) and in the target, put on
    // whole device pixels so that the nine parts meet without seams.
    const qreal targetScale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    auto src = [dpr](qreal points) { return std::round(points * dpr); };
    auto dst = [targetScale](qreal points) { return std::round(points * targetScale) / targetScale; };
    const qreal sx[4] = {0, src(caps.left()), src(size.width() - caps.right()), qreal(image.width())};
    const qreal sy[4] = {0, src(caps.top()), src(size.height() - caps.bottom()), qreal(image.height())};
    const qreal tx[4] = {dst(target.left()), dst(target.left() + caps.left()), dst(target.right() - caps.right()),
                         dst(target.right())};
    const qreal ty[4] = {dst(target.top()), dst(target.top() + caps.top()), dst(target.bottom() - caps.bottom()),
                         dst(target.bottom())};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRectF from(sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]);
            const QRectF to(tx[col], ty[row], tx[col + 1] - tx[col], ty[row + 1] - ty[row]);
            if (from.width() <= 0 || from.height() <= 0 || to.width() <= 0 || to.height() <= 0)
                continue;
            painter.drawPixmap(to, image, from);
        }
    }
}

QImage makeCanvas(const QSizeF &points)
{
    const qreal scale = DeviceInfo::scale();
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
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds(rect());
    const QSizeF natural = QSizeF(m_image.size()) / m_image.devicePixelRatio();
    switch (m_mode) {
    case ScaleToFill:
        drawStretchable(painter, bounds, m_image, m_capInsets);
        break;
    case AspectFit: {
        QSizeF fitted = natural.scaled(bounds.size(), Qt::KeepAspectRatio);
        QRectF r(QPointF(0, 0), fitted);
        r.moveCenter(bounds.center());
        painter.drawPixmap(r, m_image, QRectF(m_image.rect()));
        break;
    }
    case Center: {
        QRectF r(QPointF(0, 0), natural);
        r.moveCenter(bounds.center());
        painter.drawPixmap(r, m_image, QRectF(m_image.rect()));
        break;
    }
    }
}

} // namespace tide
