#pragma once
// The user-defaults file: a few integers by name (only "data_base_version" is
// used), kept as a JSON object in the sandbox's preferences folder.
#include <QString>

namespace tide {

class UserDefaults
{
public:
    // 0 when the key is missing or the file is unreadable.
    static int integerForKey(const QString &key);
    // Writes the whole file at once; false (logged, the file as it was) when
    // it could not be written.
    static bool setInteger(int value, const QString &key);
    static bool hasKey(const QString &key);
};

} // namespace tide
