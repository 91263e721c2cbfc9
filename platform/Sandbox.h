#pragma once
// The app's sandbox on this machine: one data folder holding
//   Documents/                 the database
//   Library/Caches/            the key store, the camera framework's registry
//   Library/Preferences/       the user-defaults file, and the state Qt's
//                              own dialogs keep (QtProject.conf)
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
    // Where Qt's own dialogs keep their state (the file dialog its folders
    // and history): inside the preferences, never the user's settings
    // folder. Made owner-only when missing, so that Qt's rewrites keep it so.
    static QString toolkitSettingsFile();
    static QString keychainDir();

    // The user's data location for this program, and the keychain beside it.
    static QString defaultDataDir();
    static QString defaultKeychainDir(const QString &dataDir);

private:
    static QString &dataRoot();
    static QString &keychainRoot();
};

} // namespace tide
