/*
 * Tests each platform by whether its URL scheme can be opened (QQ through the sharing kit) and
 * appends the sharing names in a fixed order.
 */
#include "usercentre/GetSharePatform.h"

#include "platform/services/ShareKit.h"
#include "platform/services/SystemBrowser.h"
#include "usercentre/LogCategories.h"

#include <QDebug>
#include <QUrl>

QStringList GetSharePatform::getAllShrePlatForm()
{
    QStringList names;
    // If Weibo can't be opened, a debug line goes to lcMe; it is off by default at that category's
    // info level.
    if (tide::SystemBrowser::canOpenURL(QUrl(QStringLiteral("sinaweibo://"))))
        names << QStringLiteral("sina");
    else
        qCDebug(lcMe).noquote() << "2";
    if (tide::SystemBrowser::canOpenURL(QUrl(QStringLiteral("weixin://"))))
        names << QStringLiteral("wxsession") << QStringLiteral("wxtimeline") << QStringLiteral("wxfavorite");
    if (tide::ShareKit::isQQInstalled())
        names << QStringLiteral("qq") << QStringLiteral("qzone");
    return names;
}
