#pragma once
// The image generator's registry. Each file under resources/images/ paints the
// images of one part of the program:
//
//   TIDE_IMAGES(backButtons) {
//       addImage("fanhui-01.png", {12, 21}, [](QPainter &p, QSizeF s) { ... });
//   }
//
// Painting is in points; the generator renders at two pixels per point.
#include <QImage>
#include <QPainter>
#include <QSizeF>
#include <QString>
#include <functional>
#include <vector>

using ImagePainter = std::function<void(QPainter &, const QSizeF &)>;

struct GeneratedImage
{
    QString name;
    QSizeF points;
    ImagePainter paint;
};

void addImage(const QString &name, QSizeF points, ImagePainter paint);
std::vector<GeneratedImage> &generatedImages();
// The image painted at the generator's scale of two pixels per point, on a
// transparent canvas.
QImage paintImage(const GeneratedImage &image);

struct ImageRegistrar
{
    explicit ImageRegistrar(void (*fn)()) { fn(); }
};

#define TIDE_IMAGES(id)                                                                                               \
    static void id();                                                                                                 \
    static ImageRegistrar id##_registrar(id);                                                                         \
    static void id()
