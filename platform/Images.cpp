#include "platform/Images.h"

#include "platform/DeviceInfo.h"
#include "tide_version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace tide {

QString resourceDir()
{
    static const QString dir = [] {
        const QString env = qEnvironmentVariable("TIDE_RESOURCES");
        if (!env.isEmpty() && QFileInfo(env).isDir())
            return env;
        const QString beside = QCoreApplication::applicationDirPath() + "/resources";
        if (QFileInfo(beside + "/images").isDir())
            return beside;
        const QString installed =
            QDir::cleanPath(QCoreApplication::applicationDirPath() + "/" + TIDE_INSTALL_DATA_DIR_FROM_BIN);
        if (QFileInfo(installed + "/images").isDir())
            return installed;
        return QStringLiteral(TIDE_RESOURCE_DIR);
    }();
    return dir;
}

QString resourcePath(const QString &relative)
{
    return resourceDir() + "/" + relative;
}

QPixmap imageNamed(const QString &name)
{
    static QHash<QString, QPixmap> cache;
    const auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QString file = name;
    if (!file.contains(u'.'))
        file += ".png";
    QPixmap pixmap(resourcePath("images/" + file));
    if (!pixmap.isNull())
        pixmap.setDevicePixelRatio(DeviceInfo::scale());
    cache.insert(name, pixmap);
    return pixmap;
}

} // namespace tide
