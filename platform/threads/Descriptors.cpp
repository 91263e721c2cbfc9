/*
 * Moves a descriptor sitting on 0, 1 or 2 to 3 or above, closing the original.
 */
#include "platform/threads/Descriptors.h"

#include <fcntl.h>
#include <unistd.h>

namespace tide {

int aboveStandardFiles(int fd)
{
    if (fd < 0 || fd > 2)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

} // namespace tide
