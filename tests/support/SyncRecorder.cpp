// A library put before the C library of a program (LD_PRELOAD) that notes
// every call asking the system to put data on the disk (fsync, fdatasync,
// syncfs, sync, sync_file_range, msync with MS_SYNC), then makes the call.
// Those of the program's main thread are noted in the file named by
// TIDE_SYNC_RECORD, one line each: the call and the file it was made on,
// and, when TIDE_SYNC_BACKTRACE is set, the calling frames after it. Those
// of other threads go to the file named by TIDE_SYNC_RECORD_OTHERS, one
// line each, the thread's name first, without frames. Nothing is written
// where no file is named.
//
// TIDE_SYNC_HOLD=TEXT holds a disk that never ends a sync: the first sync
// of a thread other than the main one on a file whose path holds TEXT, once
// the file named by TIDE_SYNC_HOLD_AFTER exists (at once when none is
// named), never returns, nor reaches the disk; "held PATH" is added to the
// others' record as it begins. A test then kills the program in the middle
// of that sync.
//
// The main thread is the one whose thread id is the process id: the thread
// a program starts on.
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool onMainThread()
{
    return ::syscall(SYS_gettid) == ::getpid();
}

// Holds the calling thread for good, before its sync, when it is the first
// sync asked to be held (see above): "held PATH" is noted in the record.
void holdIfAsked(const char *path, const char *record)
{
    static std::atomic<bool> held = false;
    const char *text = std::getenv("TIDE_SYNC_HOLD");
    if (!text || !*text || !std::strstr(path, text) || held.load())
        return;
    const char *after = std::getenv("TIDE_SYNC_HOLD_AFTER");
    if (after && *after && ::access(after, F_OK) != 0)
        return;
    if (held.exchange(true))
        return;
    const int out = ::open(record, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out >= 0) {
        char line[600];
        const int n = std::snprintf(line, sizeof line, "held %s\n", path);
        if (n > 0)
            (void)!::write(out, line, size_t(n < int(sizeof line) ? n : int(sizeof line) - 1));
        ::close(out);
    }
    for (;;)
        ::pause();
}

template <typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void note(const char *call, int fd)
{
    const bool main = onMainThread();
    const char *record = std::getenv(main ? "TIDE_SYNC_RECORD" : "TIDE_SYNC_RECORD_OTHERS");
    if (!record || !*record)
        return;
    const int saved = errno;
    char path[512] = "-";
    if (fd >= 0) {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = ::readlink(link, path, sizeof path - 1);
        path[n > 0 ? n : 0] = '\0';
    }
    const int out = ::open(record, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out >= 0) {
        // Other threads' lines name the thread: the writer thread is
        // "tide-writer".
        char thread[17] = "";
        if (!main)
            ::prctl(PR_GET_NAME, thread, 0, 0, 0);
        char line[720];
        const int n = main ? std::snprintf(line, sizeof line, "%s %s\n", call, path)
                           : std::snprintf(line, sizeof line, "%s %s %s\n", thread, call, path);
        if (n > 0)
            (void)!::write(out, line, size_t(n < int(sizeof line) ? n : int(sizeof line) - 1));
        if (main && std::getenv("TIDE_SYNC_BACKTRACE")) {
            void *frames[48];
            const int depth = ::backtrace(frames, 48);
            ::backtrace_symbols_fd(frames, depth, out);
            (void)!::write(out, "--\n", 3);
        }
        ::close(out);
    }
    if (!main)
        holdIfAsked(path, record);
    errno = saved;
}

} // namespace

extern "C" {

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    note("fsync", fd);
    return real(fd);
}

int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    note("fdatasync", fd);
    return real(fd);
}

int syncfs(int fd)
{
    static const auto real = next<int (*)(int)>("syncfs");
    note("syncfs", fd);
    return real(fd);
}

void sync()
{
    static const auto real = next<void (*)()>("sync");
    note("sync", -1);
    real();
}

int sync_file_range(int fd, off64_t offset, off64_t nbytes, unsigned int flags)
{
    static const auto real = next<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
    note("sync_file_range", fd);
    return real(fd, offset, nbytes, flags);
}

int msync(void *addr, size_t length, int flags)
{
    static const auto real = next<int (*)(void *, size_t, int)>("msync");
    if (flags & MS_SYNC)
        note("msync", -1);
    return real(addr, length, flags);
}

} // extern "C"
