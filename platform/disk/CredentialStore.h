#pragma once
// The program's protected credential store, standing in for the phone's
// keychain: one item per name in the keychain folder (Sandbox::keychainDir(),
// outside the data folder, so an item outlives a reinstall). Every item is its
// own owner-only (0600) file written atomically, so an item is either the old
// or the new value, never a torn one.
//
// Stores and deletes return at once: the item's file is written (or removed,
// its folder synced as after a write, so that a removal outlives a power cut)
// on the writer thread (platform/disk/DiskWriter.h), in the order they were made,
// and until then the change is kept in memory (platform/disk/PendingWrites.h), so
// that the next find answers it.
//
// Failures are reported to the log only, as the phone keeps them silent: a
// find that cannot read answers no item; a store that cannot write leaves no
// item of that name (never the older value) once the writer has found out:
// the older file is removed, or, when it cannot be, no longer read for the
// rest of the run; a delete that cannot remove leaves things as they were.
// A store of the value the item's file holds already writes nothing, so it
// cannot fail and never removes the item. Items named to
// goOnForTheRunWhenNotWritten are the exception to "no item": a change
// their file does not take is still found for the rest of the run (the
// older file is removed all the same), so that a session the portal has
// just opened works until the program ends; the next start finds no item.
// Callers that care hear it through the done callback; nothing has to
// listen.
//
// Item names are free texts (service names such as "com.brevond.app.imes" or
// the key store's "backKey"). They are encoded into file names, so no name can
// reach outside the keychain folder.
#include "platform/disk/DiskWriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace tide {

class CredentialStore
{
public:
    // The item stored under the name, or nothing.
    static std::optional<QByteArray> find(const QString &name);
    // Stores (or replaces) the item. done hears whether its file was
    // written (or held the value already); when it was not, the item of
    // that name has been removed.
    static void store(const QString &name, const QByteArray &value, DiskWriter::Done done = {});
    // Deletes the item. done hears whether no file of that name is left.
    static void remove(const QString &name, DiskWriter::Done done = {});
    static bool contains(const QString &name) { return find(name).has_value(); }
    // Whether a change of the item is still waiting for the writer thread.
    static bool isWaitingForDisk(const QString &name);
    // The items whose change the run goes on with when the disk does not
    // take it (see above).
    static void goOnForTheRunWhenNotWritten(const QStringList &names);

    // The same for items that hold a text (kept as UTF-8).
    static std::optional<QString> findText(const QString &name);
    static void storeText(const QString &name, const QString &value, DiskWriter::Done done = {});

    // The file that holds the item of a name (whether or not it exists).
    static QString itemPath(const QString &name);
    // The file name an item name is encoded into: letters, digits, "-" and "_"
    // stay, every other byte of the UTF-8 name becomes "%XX", then ".item".
    // Names too long for a file name are kept under a digest of the name.
    static QString fileNameFor(const QString &name);
};

} // namespace tide
