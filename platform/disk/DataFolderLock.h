#pragma once
// One program per data folder: a running program holds an exclusive lock on
// a file beside its database (DATA/Documents/dataUsage.sqlite.lock), so a
// second start on the same folder finds it in use instead of writing the
// same database and taking the push inbox over. The system lets go of the
// lock when the program ends, however it ends, or once the program lets go of
// it as it quits; the file stays, unlocked.
#include <QString>

namespace tide {

class DataFolderLock
{
public:
    enum class Result { Held, InUse, Failed };

    // Takes the lock of the current data folder for the rest of the run.
    // InUse when another program holds it; Failed (why in *error) when the
    // lock file cannot be opened.
    static Result acquire(QString *error = nullptr);
    // Lets go of the lock taken, once the program has written its last file
    // (what is left of the end may take a while: a second start need not
    // wait for it).
    static void release();
    // The lock file of the current data folder.
    static QString path();
};

} // namespace tide
