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
    // Reads the system's font configuration (fontconfig's files and caches)
    // on another core, once: call before the application object is made, so
    // that the font database's first look-up finds it read.
    // Makes no object of Qt's on that thread (see MainThread::claim).
    static void readConfigurationAhead();
    // Waits until the read started by readConfigurationAhead() has ended; at
    // once when none was started.
    static void waitForConfigurationRead();
    // For tests of the start: a function the reading thread runs once it has
    // read the configuration, before it ends.
    static void setReadAheadHook(void (*hook)());
    // Lays out a line of text in the program's font on another core, once:
    // the font database's first look-up of the font (its matching and its
    // fallbacks, shared by all threads) is then done by the time the first
    // screen lays out its texts. Call after install(), for a first screen
    // that shows text.
    static void warmUp();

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
