/*
 * Holds the registry that TIDE_IMAGES blocks fill during static initialization, and renders one
 * entry at two pixels per point: a 60 by 60 point image gives a 120 by 120 canvas.
 */
#include "ImageGen.h"

std::vector<GeneratedImage> &generatedImages()
{
    // Built on first use, so registrars in any file find it ready, whatever order the files'
    // statics are initialized in.
    static std::vector<GeneratedImage> images;
    return images;
}

void addImage(const QString &name, QSizeF points, ImagePainter paint)
{
    generatedImages().push_back({name, points, std::move(paint)});
}

QImage paintImage(const GeneratedImage &image)
{
    constexpr qreal scale = 2.0;
    QImage canvas((image.points * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    image.paint(painter, image.points);
    painter.end();
    return canvas;
}
