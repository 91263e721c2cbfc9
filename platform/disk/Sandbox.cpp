#include "platform/disk/Sandbox.h"

#include "platform/disk/DiskWriter.h"
#include "platform/disk/FileUtil.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <unistd.h>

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
    // What the libraries would keep for themselves is not kept: they write
    // it on the main thread, waiting for the disk. Qt's own dialogs would
    // write their state in the user's scope (the file dialog its folders and
    // history, as it closes), the camera's media framework (GStreamer, under
    // Qt Multimedia) its plugin registry (as the scanner's camera starts).
    // Both are pointed under the system's null device, which is no folder:
    // they read nothing there and cannot make a file, and go on without
    // (the file dialog remembers its folders for the run, the framework
    // looks its plugins up again at the first camera of a run). A registry
    // place the user named is used as named.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, notKept());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, notKept());
    static const bool userNamedRegistry = qEnvironmentVariableIsSet("GST_REGISTRY");
    if (!userNamedRegistry)
        qputenv("GST_REGISTRY", QFile::encodeName(notKept() + "/gstreamer-registry.bin"));
    // Folders and files left by an earlier run keep whatever mode they were
    // given; they are made owner-only again at every start. Only what the
    // program keeps is touched: the data folder itself, the two trees it
    // makes in it, and the keychain folder.
    return makeTreesPrivate({documentsDir(), dataRoot() + QStringLiteral("/Library"), keychainRoot()}, {dataRoot()},
                            error);
}

QString Sandbox::notKept()
{
    return QStringLiteral("/dev/null");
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

QString Sandbox::unwritableFolder(int *error)
{
    for (const QString &dir : {dataDir(), documentsDir(), dataDir() + QStringLiteral("/Library"), cachesDir(),
                               preferencesDir(), keychainDir()}) {
        if (::access(QFile::encodeName(dir).constData(), W_OK | X_OK) != 0) {
            if (error)
                *error = errno;
            return dir;
        }
    }
    return QString();
}

void Sandbox::removeLeftoversOfEarlierRuns()
{
    const QStringList folders = {dataDir() + QStringLiteral("/Library"), keychainDir()};
    DiskWriter::queue(QString(), [folders](QString *) {
        if (const int removed = removeLeftoverTemporaryFiles(folders))
            qInfo().noquote() << "sandbox: removed" << removed << "temporary files an earlier run left";
        return true;
    });
}

} // namespace tide
