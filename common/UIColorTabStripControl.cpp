/*
 * Moves a colour's HSV value by (factor − 1), clamped to 0…1, and keeps its hue, saturation and
 * alpha.
 */
#include "common/UIColorTabStripControl.h"

std::optional<QColor> UIColorTabStripControl::adjustBrightness(const QColor &color, qreal factor)
{
    if (!color.isValid())
        return std::nullopt;
    const QColor hsv = color.toHsv();
    const float b = qBound(0.0f, hsv.valueF() + float(factor - 1.0), 1.0f);
    // Achromatic colours report a negative hue, so they are rebuilt from RGB.
    if (hsv.hsvHueF() < 0) // a grey: white and alpha
        return QColor::fromRgbF(b, b, b, hsv.alphaF());
    return QColor::fromHsvF(hsv.hsvHueF(), hsv.hsvSaturationF(), b, hsv.alphaF());
}
