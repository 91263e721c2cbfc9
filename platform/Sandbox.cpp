#include "platform/Sandbox.h"

#include "platform/DiskWriter.h"
#include "platform/FileUtil.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace tide {

QString &Sandbox::dataRoot()
{
    static QString path;
    return path;
}

QString &Sandbox::keychainRoot()
{
    static QString path;
    return path;
}

QString Sandbox::defaultDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/tide";
}

QString Sandbox::defaultKeychainDir(const QString &dataDir)
{
    const QFileInfo info(QDir::cleanPath(QFileInfo(dataDir).absoluteFilePath()));
    return info.absolutePath() + "/" + info.fileName() + "-keychain";
}

bool Sandbox::setUp(const QString &dataDir, const QString &keychainDir, QString *error)
{
    // The writes queued for the folders in use so far end there first.
    DiskWriter::flush();
    dataRoot() = QDir::cleanPath(QFileInfo(dataDir.isEmpty() ? defaultDataDir() : dataDir).absoluteFilePath());
    keychainRoot() = QDir::cleanPath(
        QFileInfo(keychainDir.isEmpty() ? defaultKeychainDir(dataRoot()) : keychainDir).absoluteFilePath());
    for (const QString &dir : {dataRoot(), documentsDir(), cachesDir(), preferencesDir(), keychainRoot()}) {
        if (!ensurePrivateDir(dir)) {
            if (error)
                *error = QStringLiteral("cannot make the folder %1").arg(dir);
            return false;
        }
    }
    // Settings Qt writes for itself in the user's scope land in the
    // sandbox's preferences (the file dialog writes "QtProject.conf").
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, preferencesDir());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, preferencesDir());
    // The camera's media framework (GStreamer, under Qt Multimedia) keeps
    // its plugin registry in the user's cache folder unless told otherwise:
    // it goes to the sandbox's caches, unless the user named a place.
    static const bool userNamedRegistry = qEnvironmentVariableIsSet("GST_REGISTRY");
    if (!userNamedRegistry)
        qputenv("GST_REGISTRY", QFile::encodeName(cachesDir() + "/gstreamer-registry.bin"));
    // Folders and files left by an earlier run keep whatever mode they were
    // given; they are made owner-only again at every start. Only what the
    // program keeps is touched: the data folder itself, the two trees it
    // makes in it, and the keychain folder.
    return makeTreesPrivate({documentsDir(), dataRoot() + QStringLiteral("/Library"), keychainRoot()}, {dataRoot()},
                            error);
}

QString Sandbox::toolkitSettingsFile()
{
    dataDir(); // the sandbox is set up, and Qt's settings point into it
    const QString file = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
    QString error;
    if (!QFileInfo::exists(file) && !writeFileAtomically(file, QByteArray(), &error))
        qWarning().noquote() << "sandbox: the toolkit's settings file cannot be made:" << error;
    return file;
}

QString Sandbox::dataDir()
{
    if (dataRoot().isEmpty())
        setUp();
    return dataRoot();
}

QString Sandbox::documentsDir()
{
    return dataDir() + "/Documents";
}

QString Sandbox::cachesDir()
{
    return cachesDirOf(dataDir());
}

QString Sandbox::cachesDirOf(const QString &dataDir)
{
    return dataDir + "/Library/Caches";
}

QString Sandbox::preferencesDir()
{
    return dataDir() + "/Library/Preferences";
}

QString Sandbox::userDefaultsFile()
{
    return preferencesDir() + "/defaults.json";
}

QString Sandbox::keychainDir()
{
    if (keychainRoot().isEmpty())
        setUp();
    return keychainRoot();
}

} // namespace tide
