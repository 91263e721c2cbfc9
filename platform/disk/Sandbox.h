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
    // them and makes them owner-only, also when they exist with looser modes:
    // the data folder, its Documents and Library trees and the keychain
    // folder with everything in them (folders 0700, files 0600). False, with
    // *error saying why, when a folder cannot be made, a mode cannot be set,
    // or an entry belongs to another user.
    static bool setUp(const QString &dataDir = {}, const QString &keychainDir = {}, QString *error = nullptr);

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
    // run left half-done (whole-file writes' temporary files, stopped by a
    // kill or a power cut before their rename). For the start, once the
    // data folder is the program's (DataFolderLock).
    static void removeLeftoversOfEarlierRuns();

    // The user's data location for this program, and the keychain beside it.
    static QString defaultDataDir();
    static QString defaultKeychainDir(const QString &dataDir);

private:
    static QString &dataRoot();
    static QString &keychainRoot();
};

} // namespace tide
