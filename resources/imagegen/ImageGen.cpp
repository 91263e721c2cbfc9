#include "ImageGen.h"

std::vector<GeneratedImage> &generatedImages()
{
    static std::vector<GeneratedImage> images;
    return images;
}

void addImage(const QString &name, QSizeF points, ImagePainter paint)
{
    generatedImages().push_back({name, points, std::move(paint)});
}
