#pragma once
// The program's store of small named texts: session values, the user's
// switches and thresholds, first-run flags, usage totals, metering counters
// and list update stamps. Every entry lives in the property list "demo.plist"
// in the caches folder, except the secrets "backKey", "loginKey" and "imisKey",
// which live in the credential store under the same names. The list's
// entries are kept in memory with the identity of the file they were read
// from (device, inode, size and times); a look-up reads and parses the file
// again only when it has changed, so a value stored by anything else that
// rewrites the file is what the next reader finds.
//
// Changes return at once: the list is written whole on the writer thread
// (platform/disk/DiskWriter.h), in turn with the program's other files, and until
// then the changed entries are kept in memory (platform/disk/PendingWrites.h),
// where look-ups find them first: a value stored by one screen is what the
// next reader finds. Changes queued one after another go to the disk in one
// write. Whoever must know when a value is on the disk (a setting the user
// saves) passes a done callback, told on the writer thread.
//
// The names of every key the program uses are in store/KeyStoreKeys.h.
#include "platform/Text.h"
#include "platform/disk/DiskWriter.h"

#include <QList>
#include <QString>

#include <utility>

class BVEncryptionKeyStore
{
public:
    // The text stored under the key, or absent when there is none, when the
    // file is missing or is not a property-list dictionary, or when the key is
    // absent. "" is a value like any other. A number or a true/false entry of
    // an older list reads as its text ("12", "1"/"0"); entries of other kinds
    // read as absent.
    static tide::Text encrytionKeyStoreFindWith(const tide::Text &key);

    // Stores the value (first) under the key (second), keeping every other
    // entry; the whole list is written at once, so a failed write (a full
    // disk) leaves the old file byte for byte and is logged, and look-ups
    // then find the file's values again. Does nothing when the value or the
    // key is absent. A file that is not a property-list dictionary is kept
    // aside as "demo.plist.damaged" and replaced by a list holding only the
    // new entries; a file that cannot be read at all is left alone and
    // nothing is stored. A secret that cannot be kept in the credential store
    // leaves no older copy of it to be found. The caller is not told.
    static void storeKeyForeEncryption(const tide::Text &value, const tide::Text &andWitchKey);

    // Stores several values (value, key) as storeKeyForeEncryption() does
    // one by one, with the list written once for all of them. Another
    // thread's changes come wholly before or wholly after them. done hears,
    // on the writer thread, whether every value reached the disk (when one
    // did not, readers find the file's value again).
    static void storeKeysForeEncryption(const QList<std::pair<QString, QString>> &valuesAndKeys,
                                        tide::DiskWriter::Done done = {});

    // Removes the entry of the key; a list that cannot be read is left as it
    // is. Does nothing when the key is absent.
    static void deleteValueForKey(const tide::Text &key);

    // The same by one of the names of store/KeyStoreKeys.h, as the program
    // reads and writes its own entries:
    //   BVEncryptionKeyStore::stored(tide::keys::userKey)
    static tide::Text stored(const char *key);
    static void store(const tide::Text &value, const char *key, tide::DiskWriter::Done done = {});
    static void remove(const char *key);
    // Stores the value, or removes the entry when the value is absent.
    static void storeOrRemove(const tide::Text &value, const char *key);

    // Whether a change of the key is still waiting for the writer thread:
    // what readers find for it is not yet on the disk.
    static bool isWaitingForDisk(const char *key);
    // The keys whose change the run goes on with when the disk does not take
    // it: readers find it until the program ends (the next start finds the
    // file's). Others that are not written are dropped at once.
    static void goOnForTheRunWhenNotWritten(const QList<const char *> &keys);

    // From now on, every change of these keys of the list (not secrets)
    // stays in memory for the rest of the run: readers find it, and the
    // list's file never gets it, keeping the values it holds for the next
    // start; a done callback hears that it was not written. The database
    // names its stamps (tide::keys::rowStamps()) as its tables go on in
    // memory (store/BVDataUsageDB.h), so that no stamp reaches the disk
    // ahead of the rows it vouches for.
    static void keepForTheRunOnly(const QStringList &keys);

    // Whether a key's value is a secret kept in the credential store.
    static bool isCredentialKey(const QString &key);
    // The property list's path.
    static QString plistPath();
    // Its path in a caches folder.
    static QString plistPathIn(const QString &cachesDir);
};
