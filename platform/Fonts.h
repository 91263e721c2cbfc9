#pragma once
// Fonts: a CJK font for every text, and stand-ins for the families the screens
// name ("UniDreamLED", "HelveticaNeue-CondensedBold", "TrebuchetMS").
#include <QFont>
#include <QString>

namespace tide {

class Fonts
{
public:
    // Registers the substitutes and makes the CJK font the program's default.
    // Call once after the application object exists.
    static void install();

    // The platform's system font at a size in points (1 point = 1 logical
    // pixel of the phone screen).
    static QFont system(qreal points);
    static QFont boldSystem(qreal points);
    // A named family at a size in points.
    static QFont named(const QString &family, qreal points);

    static QString cjkFamily();
    // Applies a size in points to a font.
    static void setPoints(QFont &font, qreal points);
};

} // namespace tide
