/*
 * Finds and loads the program's plugins, and finds its helper programs, in a list of folders. One
 * registry, behind a single lock, holds the folders set for tests and each plugin's root object
 * once loaded. setSearchPaths replaces the folders, forgets the loaded roots and bumps a counter,
 * which lets holders of an old root know they must look it up again. Look-ups walk the folders in
 * order and take the first match.
 */
#include "platform/engines/Plugins.h"

#include "platform/LogCategories.h"
#include "tide_version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QPluginLoader>
#include <QPointer>
#include <atomic>
#include <mutex>

namespace tide {

namespace {

struct Registry
{
    // Recursive because load() holds the lock while it calls searchPaths(), which takes it again.
    std::recursive_mutex lock; // guards the folders and the plugins loaded
    QStringList paths;         // empty: the default folders
    QHash<QString, QPointer<QObject>> loaded;
    bool everLoaded = false;
};

Registry &registry()
{
    static Registry r;
    return r;
}

std::atomic<quint64> g_searchChanges{0};

} // namespace

QStringList Plugins::searchPaths()
{
    std::unique_lock locked(registry().lock);
    // Folders set by tests come first, then TIDE_PLUGIN_DIR alone, then the defaults.
    if (!registry().paths.isEmpty())
        return registry().paths;
    const QString fromEnvironment = qEnvironmentVariable("TIDE_PLUGIN_DIR");
    if (!fromEnvironment.isEmpty())
        return {fromEnvironment};
    QStringList paths;
    // The folders beside the program are only known once an application object exists; without
    // one, only the build tree's folder is searched.
    if (QCoreApplication::instance()) {
        const QDir programDir(QCoreApplication::applicationDirPath());
        paths << programDir.filePath(QStringLiteral("plugins"))
              << QDir::cleanPath(programDir.filePath(QStringLiteral(TIDE_INSTALL_PLUGIN_DIR_FROM_BIN)));
    }
    paths << QStringLiteral(TIDE_BUILD_PLUGIN_DIR);
    paths.removeDuplicates();
    return paths;
}

void Plugins::setSearchPaths(const QStringList &paths)
{
    std::unique_lock locked(registry().lock);
    registry().paths = paths;
    // Plugins already loaded stay in memory; the next look-up finds them
    // again only where the new folders hold them.
    registry().loaded.clear();
    // Read without the lock by searchChanges(), so it stays atomic apart from the registry.
    g_searchChanges.fetch_add(1);
}

quint64 Plugins::searchChanges()
{
    return g_searchChanges.load();
}

QString Plugins::findProgram(const QString &name)
{
    for (const QString &dir : searchPaths()) {
        const QFileInfo file(QDir(dir).filePath(name));
        // A file that is there but not executable is passed over, and the next folder is tried.
        if (file.isFile() && file.isExecutable())
            return file.absoluteFilePath();
    }
    return {};
}

bool Plugins::anyLoaded()
{
    Registry &r = registry();
    std::unique_lock locked(r.lock);
    return r.everLoaded;
}

QObject *Plugins::load(const QString &name, QString *error)
{
    Registry &r = registry();
    std::unique_lock locked(r.lock);
    // QPointer turns null if the root object was destroyed, so the plugin is then loaded again.
    if (QObject *root = r.loaded.value(name))
        return root;
    const QStringList paths = searchPaths();
    QString why = QStringLiteral("%1 not found in %2").arg(name, paths.join(QStringLiteral(", ")));
    for (const QString &dir : paths) {
        const QString file = QDir(dir).filePath(name + QStringLiteral(".so"));
        if (!QFileInfo(file).isFile())
            continue;
        QPluginLoader loader(file);
        QObject *root = loader.instance();
        if (!root) {
            // The reason given out is the last folder's failure, or "not found" if no folder held
            // the file.
            why = loader.errorString();
            qCWarning(lcPlugins).noquote() << "cannot load" << file << ":" << why;
            continue;
        }
        qCInfo(lcPlugins).noquote() << "loaded" << file;
        r.loaded.insert(name, root);
        r.everLoaded = true;
        return root;
    }
    qCWarning(lcPlugins).noquote() << why;
    if (error)
        *error = why;
    return nullptr;
}

} // namespace tide
