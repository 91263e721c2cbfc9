#pragma once
// The program's engine plugins. The parts that bring large libraries with
// them (the web engine; the camera and the code reader) are built as plugins
// beside the program and loaded the first time a screen needs them, so that
// starting the program does not load them. The program and a plugin share
// only Qt and the interfaces of EngineInterfaces.h.
//
// A plugin is found by its name ("tide-web" is the file "tide-web.so") in the
// folder named by the environment variable TIDE_PLUGIN_DIR when it is set, and
// otherwise in, in order: "plugins" beside the program (the build tree), the
// plugin folder of the installed layout relative to the program, and the
// build tree's plugin folder.
#include <QObject>
#include <QString>
#include <QStringList>

namespace tide {

class Plugins
{
public:
    // The plugins of the program.
    static constexpr const char *web = "tide-web";
    static constexpr const char *scanner = "tide-scanner";
    // The program that reads codes, beside the plugins (see CodeScanner).
    static constexpr const char *codeReader = "tide-code-reader";

    // The folders searched, in order.
    static QStringList searchPaths();
    // Tests: searches only these folders from now on; empty restores the
    // default folders.
    static void setSearchPaths(const QStringList &paths);
    // How many times the folders were set: a plugin's object kept from an
    // earlier look-up is looked up again when this has changed. Safe from
    // any thread at any time, the end of the process included.
    static quint64 searchChanges();

    // The plugin's root object, loaded on first use and kept for the rest of
    // the run; nullptr (the reason logged, and given in *error) when it is not
    // found or does not load.
    static QObject *load(const QString &name, QString *error = nullptr);

    // The path of the program of that name in the first of the folders
    // that holds it as an executable file; empty when none does. Loads
    // nothing. The folders include the application's own
    // (QCoreApplication::applicationDirPath): the main thread's.
    static QString findProgram(const QString &name);

    // Whether a plugin has been loaded in this run (the web engine keeps its
    // own files and must be ended in order).
    static bool anyLoaded();

    // The plugin's interface T, or nullptr when the plugin is missing or does
    // not offer it.
    template <class T>
    static T *get(const QString &name, QString *error = nullptr)
    {
        QObject *root = load(name, error);
        T *found = qobject_cast<T *>(root);
        if (root && !found && error)
            *error = QStringLiteral("%1 is not a plugin of this program").arg(name);
        return found;
    }
};

} // namespace tide
