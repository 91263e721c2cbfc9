#pragma once
// The user-defaults file: a few integers by name (only "data_base_version" is
// used), kept as a JSON object in the sandbox's preferences folder.
//
// A value set is found at once; the file is written whole on the writer
// thread (platform/disk/DiskWriter.h), in turn with the program's other files.
#include "platform/disk/DiskWriter.h"

#include <QString>

namespace tide {

class UserDefaults
{
public:
    // 0 when the key is missing or the file is unreadable.
    static int integerForKey(const QString &key);
    // Keeps the value and queues the file's write. done hears whether the
    // file was written; when it was not (logged, the file as it was), the key
    // reads as the file holds it again.
    static void setInteger(int value, const QString &key, DiskWriter::Done done = {});
    static bool hasKey(const QString &key);
};

} // namespace tide
