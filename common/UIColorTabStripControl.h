#pragma once
// Colour helpers of the tab strip.
#include <QColor>
#include <optional>

class UIColorTabStripControl
{
public:
    // The colour with its brightness moved by (factor − 1), held within 0…1:
    // 1.1 adds 0.1, 0.9 takes 0.1 away. Greys stay grey. No colour for an
    // invalid colour.
    static std::optional<QColor> adjustBrightness(const QColor &color, qreal factor);
};
