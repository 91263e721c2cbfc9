/*
 * Reads the run delay of the thread that constructed the object. The schedstat descriptor is
 * opened once and kept until destruction, and each ns() call rereads it from offset 0 into a stack
 * buffer.
 */
#include "RunDelay.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tide::test {

RunDelay::RunDelay()
    : m_path("/proc/self/task/" + QByteArray::number(qlonglong(::syscall(SYS_gettid))) + "/schedstat")
    , m_fd(::open(m_path.constData(), O_RDONLY | O_CLOEXEC))
{
}

RunDelay::~RunDelay()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 RunDelay::ns(qint64 otherwise) const
{
    // "time on a processor, time waiting for one, times run", in
    // nanoseconds.
    if (m_fd < 0)
        return otherwise;
    char text[128];
    // Reading at offset 0 needs no seek between readings, and one byte is left free for the
    // terminating zero.
    const ssize_t got = ::pread(m_fd, text, sizeof text - 1, 0);
    if (got <= 0)
        return otherwise;
    text[got] = 0;
    char *end = nullptr;
    // The first figure is parsed only to move end past it; the second strtoll skips the space and
    // reads the delay: "123 456 7" gives 456.
    std::strtoll(text, &end, 10);
    return std::strtoll(end, nullptr, 10);
}

} // namespace tide::test
