#pragma once
// Leaving the program for another one: the system browser for web addresses,
// the social platforms' programs for their own address schemes. Every
// opening is recorded (tests read the record); web addresses go to the
// desktop's browser except on the headless platforms, so tests never start
// a browser.
//
// The social platforms' programs count as installed when named in the
// setting "kits/installed" (any of "sinaweibo", "weixin", "qq"); none is by
// default, as on a phone without them.
#include <QList>
#include <QString>
#include <QUrl>

namespace tide {

class SystemBrowser
{
public:
    // True for http and https addresses and for the schemes of the installed
    // platforms ("sinaweibo://", "weixin://", "mqq://").
    static bool canOpenURL(const QUrl &url);
    // Opens the address when canOpenURL says so; records it either way.
    // Other schemes (file:, javascript:, ...) are never handed on.
    static bool openURL(const QUrl &url);

    // Whether a platform's program is installed, by its setting name.
    static bool isInstalled(const QString &platform);

    struct Opened
    {
        QUrl url;
        bool opened = false;   // could be opened
        bool launched = false; // handed to the desktop
    };
    static QList<Opened> record();
    static void clearRecord();

    // Whether web addresses are handed to the desktop: not on the headless
    // platforms.
    static bool launchesDesktop();

    // Tests: record cleared.
    static void reset();
};

} // namespace tide
