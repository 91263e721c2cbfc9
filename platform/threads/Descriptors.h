#pragma once
// The program's own file descriptors, kept off the standard files. A
// program started with its standard input, output or error closed gets 0 to
// 2 for the next descriptors it opens: a pipe, a counter or a process's
// descriptor there would take what is written to the standard output or
// error, and be taken for a standard file by a child given its own.

namespace tide {

// The descriptor moved to 3 or above, close-on-exec (the one given is
// closed); as it was when it is -1 or already above the standard files.
int aboveStandardFiles(int fd);

} // namespace tide
