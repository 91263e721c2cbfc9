#pragma once
// Picture helpers of the tab strip.
#include <QColor>
#include <QPixmap>
#include <optional>

class UIImageTabStripControl
{
public:
    // A copy of the image filled with the colour wherever the image is opaque,
    // keeping the image's transparency; the image itself when no colour is
    // given (or the image is null).
    static QPixmap imageTintedWithColor(const QPixmap &image, const std::optional<QColor> &color);
};
