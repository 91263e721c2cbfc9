#include "platform/disk/Sandbox.h"

#include "platform/LogCategories.h"
#include "platform/disk/DiskWriter.h"
#include "platform/disk/FileUtil.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <fnmatch.h>
#include <optional>
#include <unistd.h>

namespace tide {

namespace {

// What the program makes in the data folder, by its path there (patterns as
// the shell's, a "*" within one name): its folders and the files its stores
// keep. Only these, with the temporary files of their whole-file writes,
// are made owner-only at a start and cleared of such temporary files: a
// data folder named on the command line may hold the user's own files too
// (a home folder's Documents), which are left as they are. A store that
// keeps a file of a new name lists it here (Walk.LogsIn… fails on a file
// its walk leaves that is not).
const char *const kDataFolderEntries[] = {
    "Documents",
    // The database (DataBaseManager) with its log, shared memory and
    // journal, the data folder's lock (DataFolderLock), a damaged database
    // kept aside.
    "Documents/dataUsage.sqlite",
    "Documents/dataUsage.sqlite-*",
    "Documents/dataUsage.sqlite.lock",
    "Documents/dataUsage.sqlite.damaged",
    "Documents/dataUsage.sqlite.damaged-*",
    "Library",
    "Library/vendor-identifier", // DeviceInfo
    // The key store (BVEncryptionKeyStore), and a damaged one kept aside.
    "Library/Caches",
    "Library/Caches/demo.plist",
    "Library/Caches/demo.plist.damaged",
    "Library/Preferences",
    "Library/Preferences/defaults.json", // UserDefaults
    "Library/Analytics",
    "Library/Analytics/usage.jsonl", // AnalyticsKit
    "Library/Sharing",
    "Library/Sharing/outbox.jsonl", // ShareKit, with the pictures shared
    "Library/Sharing/share-*.png",
    "Library/Messages",
    "Library/Messages/outbox.jsonl", // MessageComposer
    "Library/Push",
    "Library/Push/device-token", // PushService, with the push inbox
    "Library/Push/inbox.sock",
};
// The keychain folder's items (CredentialStore::fileNameFor).
const char kKeychainItems[] = "*.item";

// The path below the folder, or nothing when it lies elsewhere.
std::optional<QString> below(const QString &path, const QString &folder)
{
    if (!path.startsWith(folder) || path.size() <= folder.size() + 1 || path.at(folder.size()) != u'/')
        return std::nullopt;
    return path.mid(folder.size() + 1);
}

bool matches(const char *pattern, const QString &relative)
{
    return ::fnmatch(pattern, QFile::encodeName(nameWithoutTemporarySuffix(relative)).constData(), FNM_PATHNAME) == 0;
}

} // namespace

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
    // What Qt's own dialogs would keep for themselves is not kept: they write
    // it on the main thread, waiting for the disk, in the user's scope (the
    // file dialog its folders and history, as it closes). It is pointed
    // under the system's null device, which is no folder: they read nothing
    // there and cannot make a file, and go on without (the file dialog
    // remembers its folders for the run). The camera framework's registry is
    // pointed there by the environment (prepareEnvironment).
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, notKept());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, notKept());
    // Folders and files left by an earlier run keep whatever mode they were
    // given; they are made owner-only again at every start. Only what the
    // program makes is touched: the data folder itself, the folders and
    // files it makes in its two trees there, and the keychain folder's items.
    return makeTreesPrivate({documentsDir(), dataRoot() + QStringLiteral("/Library"), keychainRoot()}, {dataRoot()},
                            error, isProgramEntry);
}

bool Sandbox::isProgramEntry(const QString &path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (clean == dataRoot() || clean == keychainRoot())
        return true;
    // The keychain folder first: it may be named inside the data folder.
    if (const std::optional<QString> item = below(clean, keychainRoot()))
        return matches(kKeychainItems, *item);
    if (const std::optional<QString> entry = below(clean, dataRoot())) {
        for (const char *pattern : kDataFolderEntries)
            if (matches(pattern, *entry))
                return true;
    }
    return false;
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
        if (const int removed = removeLeftoverTemporaryFiles(folders, isProgramEntry))
            qCInfo(lcDisk).noquote() << "sandbox: removed" << removed << "temporary files an earlier run left";
        return true;
    });
}

} // namespace tide
