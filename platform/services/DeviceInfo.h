#pragma once
// What the program knows of the device it runs on.
#include <QSize>
#include <QString>

namespace tide {

class DeviceInfo
{
public:
    // The machine's model ("hw.machine" on a phone): the board's product name,
    // else the processor architecture.
    static QString model();
    // The kind of device in words.
    static QString localizedModel();
    // The operating system's name and the phone-system version the screens
    // lay out for (a setting, "8.0" by default).
    static QString systemName();
    static QString systemVersion();
    // The system version read as a number, as the layouts compare it.
    static double systemVersionNumber();

    // The screen in points: 320 x 568 (4-inch) or 320 x 480 (3.5-inch).
    static QSize screenSize();
    static void setScreenInches(double inches);
    // Device pixels per point.
    static qreal scale() { return 2.0; }
    // The 20-point status-bar allowance on system 7.0 and later, else 0.
    static int statusBarAllowance();

    // The program's short version ("CFBundleShortVersionString").
    static QString appVersion();

    // The vendor identifier: an upper-case UUID text ("8-4-4-4-12" hex
    // digits) made once per installation and kept in the data folder, so a
    // reinstall (a wiped data folder) gives a new one, as on the phone. One
    // that cannot be kept serves the rest of the run and is logged.
    static QString identifierForVendor();
};

} // namespace tide
