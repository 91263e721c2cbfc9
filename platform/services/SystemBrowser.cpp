/*
 * Decides whether an address can be opened: a web address with a host, or a platform scheme whose
 * program is listed in the "kits/installed" setting. Each openURL call is appended to a
 * process-wide list that record returns and clearRecord or reset empty. Only web addresses are
 * handed to QDesktopServices, and only when the Qt platform is neither offscreen nor minimal.
 */
#include "platform/services/SystemBrowser.h"

#include "platform/LogCategories.h"
#include "platform/Settings.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLoggingCategory>

namespace tide {

namespace {
QList<SystemBrowser::Opened> &openedList()
{
    static QList<SystemBrowser::Opened> list;
    return list;
}

// Address schemes of the platforms' programs, by their setting name.
QString platformOfScheme(const QString &scheme)
{
    // Several schemes map to one setting name; for example, "wechat" maps to "weixin".
    if (scheme == QLatin1String("sinaweibo") || scheme == QLatin1String("sinaweibohd"))
        return QStringLiteral("sinaweibo");
    if (scheme == QLatin1String("weixin") || scheme == QLatin1String("wechat"))
        return QStringLiteral("weixin");
    if (scheme == QLatin1String("mqq") || scheme == QLatin1String("mqqapi"))
        return QStringLiteral("qq");
    return {};
}

bool isWeb(const QUrl &url)
{
    const QString scheme = url.scheme();
    // An address such as "http:page" has no host and is not treated as web.
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}
} // namespace

bool SystemBrowser::isInstalled(const QString &platform)
{
    // A setting of " QQ ,weixin" gives " QQ " and "weixin"; trimming and a case-insensitive
    // compare let "qq" match the first.
    const QStringList installed =
        Settings::instance().value(QStringLiteral("kits/installed")).split(u',', Qt::SkipEmptyParts);
    for (const QString &name : installed) {
        if (name.trimmed().compare(platform, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool SystemBrowser::canOpenURL(const QUrl &url)
{
    if (!url.isValid())
        return false;
    if (isWeb(url))
        return true;
    const QString platform = platformOfScheme(url.scheme().toLower());
    return !platform.isEmpty() && isInstalled(platform);
}

bool SystemBrowser::openURL(const QUrl &url)
{
    // launched stays false for platform schemes even when opened is true.
    Opened entry{url, canOpenURL(url), false};
    if (entry.opened && isWeb(url) && launchesDesktop())
        entry.launched = QDesktopServices::openUrl(url);
    qCInfo(lcBrowser) << "open an address of" << url.scheme() << (entry.opened ? "" : "(nothing can open it)")
                      << (entry.launched ? "(desktop browser)" : "");
    qCDebug(lcBrowser) << "open" << url.toString();
    openedList() << entry;
    return entry.opened;
}

QList<SystemBrowser::Opened> SystemBrowser::record()
{
    return openedList();
}

void SystemBrowser::clearRecord()
{
    openedList().clear();
}

bool SystemBrowser::launchesDesktop()
{
    return QGuiApplication::platformName() != QLatin1String("offscreen")
           && QGuiApplication::platformName() != QLatin1String("minimal");
}

void SystemBrowser::reset()
{
    openedList().clear();
}

} // namespace tide
