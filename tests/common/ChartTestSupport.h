#pragma once
// Helpers shared by the chart tests: pixel checks on rendered widgets and the
// optional saving of screenshots (set TIDE_SCREENSHOT_DIR to keep them).
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPointF>
#include <QString>
#include <cmath>

namespace charttest {

// The colour at a point given in points, on an image rendered at the device
// scale.
inline QColor colourAt(const QImage &image, const QPointF &point)
{
    const qreal scale = image.devicePixelRatio();
    return image.pixelColor(int(point.x() * scale), int(point.y() * scale));
}

inline bool isGrey(const QColor &c)
{
    return std::abs(c.red() - c.green()) < 12 && std::abs(c.green() - c.blue()) < 12 && c.red() < 235
           && c.red() > 120;
}

inline bool isBlue(const QColor &c)
{
    return c.blue() > 150 && c.red() < 90 && c.green() > 80 && c.green() < 170;
}

inline bool isRed(const QColor &c)
{
    return c.red() > 200 && c.green() < 80 && c.blue() < 80;
}

inline void keepScreenshot(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("TIDE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name);
}

} // namespace charttest
