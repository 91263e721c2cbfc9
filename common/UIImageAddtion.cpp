/*
 * Makes images from widgets and texts. A widget is rendered with its children into a transparent
 * image, and a text is encoded with libqrencode and drawn as scaled black squares on white.
 */
#include "common/UIImageAddtion.h"

#include <QPainter>
#include <QWidget>
#include <memory>
#include <qrencode.h>

QImage UIImageAddtion::screenshotWithView(QWidget *view, const QSizeF &shotSize)
{
    const QSize size(qRound(shotSize.width()), qRound(shotSize.height()));
    if (!view || size.isEmpty())
        return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A ratio of 1 keeps one image pixel per point.
    image.setDevicePixelRatio(1.0);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view->render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
    painter.end();
    return image;
}

QImage UIImageAddtion::qrImageWithString(const QString &text, int side)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty() || side <= 0)
        return QImage();
    // QRcode_free releases the symbol on every return path.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return QImage();
    constexpr int quiet = 4;
    const int modules = code->width + 2 * quiet;
    // A 25-module symbol plus the quiet zone makes 33 modules, so a side of 200 gives a scale of 6
    // and a 198-pixel image.
    const int scale = std::max(1, side / modules);
    const int pixels = modules * scale;
    QImage image(pixels, pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // The low bit of each data byte marks a dark module.
            if (code->data[y * code->width + x] & 0x01)
                painter.fillRect((x + quiet) * scale, (y + quiet) * scale, scale, scale, Qt::black);
        }
    }
    painter.end();
    return image;
}
