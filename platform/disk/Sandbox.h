#pragma once
// The app's sandbox on this machine: one data folder holding
//   Documents/                 the database
//   Library/Caches/            the key store
//   Library/Preferences/       the user-defaults file
// and, outside it so that wiping the data folder is a reinstall that keeps it,
// the keychain folder.
#include <QString>

namespace tide {

class Sandbox
{
public:
    // Points the sandbox at these folders (empty: the defaults), creates
    // them and makes what the program makes there owner-only, also when it
    // exists with looser modes (folders 0700, files 0600): the data folder,
    // the keychain folder and the entries of isProgramEntry() in them. What
    // else a folder named on the command line holds keeps its mode. False,
    // with *error saying why, when a folder cannot be made, a mode cannot be
    // set, or an entry of the data folder's Documents and Library trees or of
    // the keychain folder, the program's or not, belongs to another user.
    static bool setUp(const QString &dataDir = {}, const QString &keychainDir = {}, QString *error = nullptr);
    // Whether the entry at the path is one the program makes in its folders:
    // the data folder, its folders, the files its stores keep there (and
    // the temporary files of their whole-file writes), the keychain folder
    // and its items.
    static bool isProgramEntry(const QString &path);

    static QString dataDir();
    static QString documentsDir();
    static QString cachesDir();
    // The caches folder a data folder has (or will have once set up).
    static QString cachesDirOf(const QString &dataDir);
    static QString preferencesDir();
    static QString userDefaultsFile();
    // Where the libraries' own state goes instead of being kept (Qt's
    // dialogs' settings, the camera framework's registry; set up by
    // setUp()): a path under which no file can be made.
    static QString notKept();
    static QString keychainDir();

    // The first of the program's folders (the data folder, its Documents and
    // Library folders and the keychain folder) that cannot be written, with
    // the system's error number; empty when every one can.
    static QString unwritableFolder(int *error = nullptr);
    // Queues on the writer thread the removal of what writes of an earlier
    // run left half-done (whole-file writes' temporary files of the
    // program's files, stopped by a kill or a power cut before their
    // rename). For the start, once the data folder is the program's
    // (DataFolderLock).
    static void removeLeftoversOfEarlierRuns();

    // The user's data location for this program, and the keychain beside it.
    static QString defaultDataDir();
    static QString defaultKeychainDir(const QString &dataDir);

private:
    static QString &dataRoot();
    static QString &keychainRoot();
};

} // namespace tide
