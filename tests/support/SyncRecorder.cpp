// A library put before the C library of a program (LD_PRELOAD) that watches
// how the program puts its files on the disk.
//
// Syncs. Every call asking the system to put data on the disk (fsync,
// fdatasync, syncfs, sync, sync_file_range, msync with MS_SYNC) is noted,
// then made. Those of the program's main thread go to the file named by
// TIDE_SYNC_RECORD, one line each: the call and the file it was made on,
// and, when TIDE_SYNC_BACKTRACE is set, the calling frames after it, one
// line each, "  MODULE OFFSET" (the module's file and the return address's
// offset in it, in hexadecimal), which a test turns into function names
// (addr2line). Those of other threads go to the file named by
// TIDE_SYNC_RECORD_OTHERS, one line each, the thread's name first, without
// frames. Nothing is written where no file is named. Syncs of pipes and
// sockets, which have nothing on a disk, are not noted.
//
// Writes. When TIDE_WRITE_RECORD names a file and TIDE_WRITE_WATCH names
// folders (separated by ':'), every file of those folders (or below them)
// that the main thread opens for writing (open and its kin with a flag that
// writes, creat, fopen in a mode that writes, the mk*temp calls), renames,
// removes or truncates is noted there as a sync is: "open PATH", "rename
// PATH", "unlink PATH", "truncate PATH", with the frames as above.
//
// TIDE_SYNC_HOLD=TEXT holds a disk that never ends a sync: the first sync
// of a thread other than the main one on a file whose path holds TEXT, once
// the file named by TIDE_SYNC_HOLD_AFTER exists (at once when none is
// named), never returns, nor reaches the disk; "held PATH" is added to the
// others' record as it begins. A test then kills the program in the middle
// of that sync, or lets it quit. With TIDE_SYNC_HOLD_UNTIL naming a file,
// the sync goes on once that file exists (a disk that took long).
//
// TIDE_SYNC_FAIL=TEXT makes a disk whose sync fails once: the first sync
// (fsync, fdatasync) of a file whose path holds TEXT answers EIO, as a disk
// that could not write the file's data does, without reaching the disk;
// "failed PATH" is added to the record of the thread's kind as it answers.
//
// Power cuts. When TIDE_POWER_CUT_DIRS names folders (separated by ':') and
// TIDE_POWER_CUT_STATES a folder, the library keeps what of those folders a
// power cut would leave, by the rule the system keeps: a file's bytes are on
// the disk as of its last sync (fsync, fdatasync), and a folder's entries
// (a file made, renamed into place or removed) as of the folder's last sync;
// a file whose bytes never reached the disk comes back empty. A synced
// file's bytes are read through a descriptor of the library's own, whatever
// the program opened it for (an appended file is opened for writing only).
// At the start the folders as they are count as on the disk. Each time that changes, the
// state is written whole to a new folder of TIDE_POWER_CUT_STATES, numbered
// from 000001 in order, holding one folder per watched folder ("0", "1"...)
// with its files as a power cut at that moment would leave them. Only the
// files directly in the watched folders count.
//
// The environment. When TIDE_ENVIRONMENT_RECORD names a file, every change
// the program makes to its environment (setenv, putenv, unsetenv, clearenv)
// while the process has more than one thread is noted there, before it is
// made: "setenv NAME threads N", with the frames as above when
// TIDE_SYNC_BACKTRACE is set. Such a change frees what another thread's
// getenv may be reading at that moment.
//
// The main thread is the one whose thread id is the process id: the thread
// a program starts on.

// The library defines open() and its kin itself: no inline wrapper of the
// C library's may stand in their place.
#ifdef _FORTIFY_SOURCE
#undef _FORTIFY_SOURCE
#endif
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// Set while the library itself calls the system, so that its own files are
// not noted.
thread_local bool t_inside = false;

struct Inside
{
    bool was;
    Inside()
        : was(t_inside)
    {
        t_inside = true;
    }
    ~Inside() { t_inside = was; }
};

bool onMainThread()
{
    return ::syscall(SYS_gettid) == ::getpid();
}

template <typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

int realOpen(const char *path, int flags, mode_t mode)
{
    static const auto real = next<int (*)(const char *, int, ...)>("open");
    return real(path, flags, mode);
}

void appendLine(const char *record, const std::string &text)
{
    const int out = realOpen(record, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out < 0)
        return;
    (void)!::write(out, text.data(), text.size());
    ::close(out);
}

std::string pathOfFd(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[1024];
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string("-");
}

// The calling frames, one line each: "  MODULE OFFSET".
std::string frames()
{
    void *addresses[48];
    const int depth = ::backtrace(addresses, 48);
    std::string out;
    for (int i = 1; i < depth; ++i) {
        Dl_info info{};
        char line[1200];
        if (::dladdr(addresses[i], &info) && info.dli_fname) {
            const auto offset = reinterpret_cast<uintptr_t>(addresses[i]) - reinterpret_cast<uintptr_t>(info.dli_fbase);
            std::snprintf(line, sizeof line, "  %s %lx\n", info.dli_fname, static_cast<unsigned long>(offset));
        } else {
            std::snprintf(line, sizeof line, "  ? %lx\n",
                          static_cast<unsigned long>(reinterpret_cast<uintptr_t>(addresses[i])));
        }
        out += line;
    }
    return out;
}

// ---- holding a sync ----

// Holds the calling thread before its sync, for good or until the file of
// TIDE_SYNC_HOLD_UNTIL exists, when it is the first sync asked to be held
// (see above): "held PATH" is noted in the record.
void holdIfAsked(const std::string &path, const char *record)
{
    static std::atomic<bool> held = false;
    const char *text = std::getenv("TIDE_SYNC_HOLD");
    if (!text || !*text || path.find(text) == std::string::npos || held.load())
        return;
    const char *after = std::getenv("TIDE_SYNC_HOLD_AFTER");
    if (after && *after && ::access(after, F_OK) != 0)
        return;
    if (held.exchange(true))
        return;
    if (record && *record)
        appendLine(record, "held " + path + "\n");
    const char *until = std::getenv("TIDE_SYNC_HOLD_UNTIL");
    if (!until || !*until) {
        for (;;)
            ::pause();
    }
    while (::access(until, F_OK) != 0)
        ::usleep(10000);
}

// ---- failing a sync ----

// Whether the sync of the file open at fd is the one asked to fail (see
// above): "failed PATH" is noted in the record.
bool failIfAsked(int fd)
{
    static std::atomic<bool> failed = false;
    const char *text = std::getenv("TIDE_SYNC_FAIL");
    if (t_inside || !text || !*text || failed.load())
        return false;
    const Inside inside;
    const std::string path = pathOfFd(fd);
    if (path.find(text) == std::string::npos || failed.exchange(true))
        return false;
    const char *record = std::getenv(onMainThread() ? "TIDE_SYNC_RECORD" : "TIDE_SYNC_RECORD_OTHERS");
    if (record && *record)
        appendLine(record, "failed " + path + "\n");
    return true;
}

// ---- the power-cut model ----

struct Kept
{
    std::string bytes;
    timespec modified{};
};

struct PowerCut
{
    std::mutex lock;
    bool ready = false;
    std::vector<std::string> dirs;
    std::string states;
    int stateNumber = 0;
    // What is on the disk: each folder's entries (name, inode), and each
    // inode's bytes as of its last sync.
    std::vector<std::map<std::string, ino_t>> entries;
    std::map<ino_t, Kept> bytes;
};

PowerCut &powerCut()
{
    static PowerCut *model = new PowerCut;
    return *model;
}

std::vector<std::string> split(const char *text)
{
    std::vector<std::string> out;
    if (!text)
        return out;
    std::string part;
    for (const char *c = text;; ++c) {
        if (*c == ':' || *c == '\0') {
            if (!part.empty())
                out.push_back(part);
            part.clear();
            if (*c == '\0')
                break;
        } else {
            part += *c;
        }
    }
    return out;
}

std::string readAll(int fd)
{
    std::string bytes;
    char buffer[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n <= 0)
            break;
        bytes.append(buffer, size_t(n));
        at += n;
    }
    return bytes;
}

// The regular files directly in the folder: name and inode.
std::map<std::string, ino_t> listing(const std::string &dir)
{
    std::map<std::string, ino_t> out;
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return out;
    while (const dirent *e = ::readdir(d)) {
        struct stat st;
        const std::string path = dir + "/" + e->d_name;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            out[e->d_name] = st.st_ino;
    }
    ::closedir(d);
    return out;
}

void writeFile(const std::string &path, const std::string &bytes)
{
    const int fd = realOpen(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    (void)!::write(fd, bytes.data(), bytes.size());
    ::close(fd);
}

// Writes the state a power cut now would leave. Called with the lock held.
void writeState(PowerCut &model)
{
    char name[32];
    std::snprintf(name, sizeof name, "/%06d", ++model.stateNumber);
    const std::string folder = model.states + name;
    ::mkdir(folder.c_str(), 0700);
    for (size_t i = 0; i < model.dirs.size(); ++i) {
        const std::string dir = folder + "/" + std::to_string(i);
        ::mkdir(dir.c_str(), 0700);
        for (const auto &[entry, inode] : model.entries[i]) {
            const auto kept = model.bytes.find(inode);
            writeFile(dir + "/" + entry, kept == model.bytes.end() ? std::string() : kept->second.bytes);
        }
    }
}

// The watched folder a path is in (directly), or -1.
int watchedFolderOf(const PowerCut &model, const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return -1;
    const std::string parent = path.substr(0, slash);
    for (size_t i = 0; i < model.dirs.size(); ++i)
        if (model.dirs[i] == parent)
            return int(i);
    return -1;
}

int watchedFolder(const PowerCut &model, const std::string &path)
{
    for (size_t i = 0; i < model.dirs.size(); ++i)
        if (model.dirs[i] == path)
            return int(i);
    return -1;
}

// The folders as the program found them count as on the disk.
void startPowerCut()
{
    PowerCut &model = powerCut();
    const std::lock_guard locked(model.lock);
    if (model.ready)
        return;
    model.ready = true;
    const char *states = std::getenv("TIDE_POWER_CUT_STATES");
    model.dirs = split(std::getenv("TIDE_POWER_CUT_DIRS"));
    if (!states || !*states || model.dirs.empty()) {
        model.dirs.clear();
        return;
    }
    const Inside inside;
    model.states = states;
    for (const std::string &dir : model.dirs) {
        const std::map<std::string, ino_t> entries = listing(dir);
        for (const auto &[entry, inode] : entries) {
            const int fd = realOpen((dir + "/" + entry).c_str(), O_RDONLY | O_CLOEXEC, 0);
            if (fd < 0)
                continue;
            struct stat st;
            ::fstat(fd, &st);
            model.bytes[inode] = Kept{readAll(fd), st.st_mtim};
            ::close(fd);
        }
        model.entries.push_back(entries);
    }
    writeState(model);
}

// Taken as the program is loaded, before it runs.
__attribute__((constructor)) void startPowerCutAtLoad()
{
    startPowerCut();
}

// A sync of the file or folder open at fd, as the model takes it.
void synced(int fd)
{
    startPowerCut();
    PowerCut &model = powerCut();
    const std::lock_guard locked(model.lock);
    if (model.dirs.empty())
        return;
    const Inside inside;
    const std::string path = pathOfFd(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        const int i = watchedFolder(model, path);
        if (i < 0)
            return;
        model.entries[size_t(i)] = listing(path);
        // Bytes of files no folder holds any more are forgotten: their
        // inode may come back for another file.
        for (auto it = model.bytes.begin(); it != model.bytes.end();) {
            bool held = false;
            for (size_t d = 0; d < model.dirs.size() && !held; ++d) {
                for (const auto &entry : model.entries[d])
                    held = held || entry.second == it->first;
                for (const auto &entry : listing(model.dirs[d]))
                    held = held || entry.second == it->first;
            }
            it = held ? std::next(it) : model.bytes.erase(it);
        }
    } else if (S_ISREG(st.st_mode)) {
        // A temporary file beside its file, or the file itself.
        if (watchedFolderOf(model, path) < 0)
            return;
        // Read through a descriptor of the model's own: the program's may
        // not read (a file appended to is opened for writing only).
        char own[64];
        std::snprintf(own, sizeof own, "/proc/self/fd/%d", fd);
        const int readable = realOpen(own, O_RDONLY | O_CLOEXEC, 0);
        if (readable < 0)
            return;
        model.bytes[st.st_ino] = Kept{readAll(readable), st.st_mtim};
        ::close(readable);
    } else {
        return;
    }
    writeState(model);
}

// ---- noting ----

void noteSync(const char *call, int fd)
{
    if (t_inside)
        return;
    const Inside inside;
    const int saved = errno;
    // A pipe or a socket has nothing on a disk: the system answers its
    // sync at once (GStreamer's plugin loader syncs its pipe to its
    // scanner).
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
        errno = saved;
        return;
    }
    const bool main = onMainThread();
    const char *record = std::getenv(main ? "TIDE_SYNC_RECORD" : "TIDE_SYNC_RECORD_OTHERS");
    const std::string path = fd >= 0 ? pathOfFd(fd) : std::string("-");
    if (record && *record) {
        // Other threads' lines name the thread: the writer thread is
        // "tide-writer".
        std::string line;
        if (!main) {
            char thread[17] = "";
            ::prctl(PR_GET_NAME, thread, 0, 0, 0);
            line = std::string(thread) + " ";
        }
        line += std::string(call) + " " + path + "\n";
        if (main && std::getenv("TIDE_SYNC_BACKTRACE"))
            line += frames();
        appendLine(record, line);
    }
    if (!main)
        holdIfAsked(path, std::getenv("TIDE_SYNC_RECORD_OTHERS"));
    errno = saved;
}

// The process's threads, as the system counts them (0 when it cannot tell).
int threadCount()
{
    const int fd = realOpen("/proc/self/status", O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    const std::string status = readAll(fd);
    ::close(fd);
    const size_t at = status.find("\nThreads:");
    return at == std::string::npos ? 0 : std::atoi(status.c_str() + at + 9);
}

void noteEnvironmentChange(const char *call, const char *name)
{
    if (t_inside)
        return;
    const Inside inside;
    const int saved = errno;
    const char *record = std::getenv("TIDE_ENVIRONMENT_RECORD");
    const int threads = record && *record ? threadCount() : 0;
    if (threads > 1) {
        std::string variable = name ? name : "-";
        variable = variable.substr(0, variable.find('='));
        std::string line = std::string(call) + " " + variable + " threads " + std::to_string(threads) + "\n";
        if (std::getenv("TIDE_SYNC_BACKTRACE"))
            line += frames();
        appendLine(record, line);
    }
    errno = saved;
}

// The path as an absolute one (relative to the folder open at dirfd, or the
// current folder).
std::string absolute(int dirfd, const char *path)
{
    if (!path)
        return std::string();
    if (path[0] == '/')
        return path;
    std::string base;
    if (dirfd != AT_FDCWD) {
        base = pathOfFd(dirfd);
    } else {
        char cwd[1024];
        base = ::getcwd(cwd, sizeof cwd) ? cwd : "";
    }
    return base + "/" + path;
}

// Notes a write of the main thread to a watched folder.
void noteWrite(const char *what, int dirfd, const char *path)
{
    if (t_inside || !path || !onMainThread())
        return;
    const char *record = std::getenv("TIDE_WRITE_RECORD");
    if (!record || !*record)
        return;
    const Inside inside;
    const int saved = errno;
    const std::string full = absolute(dirfd, path);
    for (const std::string &folder : split(std::getenv("TIDE_WRITE_WATCH"))) {
        if (full.compare(0, folder.size(), folder) == 0
            && (full.size() == folder.size() || full[folder.size()] == '/')) {
            std::string line = std::string(what) + " " + full + "\n";
            if (std::getenv("TIDE_SYNC_BACKTRACE"))
                line += frames();
            appendLine(record, line);
            break;
        }
    }
    errno = saved;
}

bool writes(int flags)
{
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
}

bool writesMode(const char *mode)
{
    return mode && (std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+'));
}

mode_t modeOf(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : 0;
}

} // namespace

extern "C" {

// ---- the environment ----

int setenv(const char *name, const char *value, int overwrite)
{
    static const auto real = next<int (*)(const char *, const char *, int)>("setenv");
    noteEnvironmentChange("setenv", name);
    return real(name, value, overwrite);
}

int unsetenv(const char *name)
{
    static const auto real = next<int (*)(const char *)>("unsetenv");
    noteEnvironmentChange("unsetenv", name);
    return real(name);
}

int putenv(char *text)
{
    static const auto real = next<int (*)(char *)>("putenv");
    noteEnvironmentChange("putenv", text);
    return real(text);
}

int clearenv()
{
    static const auto real = next<int (*)()>("clearenv");
    noteEnvironmentChange("clearenv", nullptr);
    return real();
}

// ---- syncs ----

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    noteSync("fsync", fd);
    if (failIfAsked(fd)) {
        errno = EIO;
        return -1;
    }
    if (!t_inside)
        synced(fd);
    return real(fd);
}

int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    noteSync("fdatasync", fd);
    if (failIfAsked(fd)) {
        errno = EIO;
        return -1;
    }
    if (!t_inside)
        synced(fd);
    return real(fd);
}

int syncfs(int fd)
{
    static const auto real = next<int (*)(int)>("syncfs");
    noteSync("syncfs", fd);
    return real(fd);
}

void sync()
{
    static const auto real = next<void (*)()>("sync");
    noteSync("sync", -1);
    real();
}

int sync_file_range(int fd, off64_t offset, off64_t nbytes, unsigned int flags)
{
    static const auto real = next<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
    noteSync("sync_file_range", fd);
    return real(fd, offset, nbytes, flags);
}

int msync(void *addr, size_t length, int flags)
{
    static const auto real = next<int (*)(void *, size_t, int)>("msync");
    if (flags & MS_SYNC)
        noteSync("msync", -1);
    return real(addr, length, flags);
}

// ---- writes of the main thread ----

int open(const char *path, int flags, ...)
{
    static const auto real = next<int (*)(const char *, int, ...)>("open");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    if (writes(flags))
        noteWrite("open", AT_FDCWD, path);
    return real(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    static const auto real = next<int (*)(const char *, int, ...)>("open64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    if (writes(flags))
        noteWrite("open", AT_FDCWD, path);
    return real(path, flags, mode);
}

int openat(int dirfd, const char *path, int flags, ...)
{
    static const auto real = next<int (*)(int, const char *, int, ...)>("openat");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    if (writes(flags))
        noteWrite("open", dirfd, path);
    return real(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char *path, int flags, ...)
{
    static const auto real = next<int (*)(int, const char *, int, ...)>("openat64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    if (writes(flags))
        noteWrite("open", dirfd, path);
    return real(dirfd, path, flags, mode);
}

int creat(const char *path, mode_t mode)
{
    static const auto real = next<int (*)(const char *, mode_t)>("creat");
    noteWrite("open", AT_FDCWD, path);
    return real(path, mode);
}

int creat64(const char *path, mode_t mode)
{
    static const auto real = next<int (*)(const char *, mode_t)>("creat64");
    noteWrite("open", AT_FDCWD, path);
    return real(path, mode);
}

FILE *fopen(const char *path, const char *mode)
{
    static const auto real = next<FILE *(*)(const char *, const char *)>("fopen");
    if (writesMode(mode))
        noteWrite("open", AT_FDCWD, path);
    return real(path, mode);
}

FILE *fopen64(const char *path, const char *mode)
{
    static const auto real = next<FILE *(*)(const char *, const char *)>("fopen64");
    if (writesMode(mode))
        noteWrite("open", AT_FDCWD, path);
    return real(path, mode);
}

int mkstemp(char *pattern)
{
    static const auto real = next<int (*)(char *)>("mkstemp");
    noteWrite("open", AT_FDCWD, pattern);
    return real(pattern);
}

int mkostemp(char *pattern, int flags)
{
    static const auto real = next<int (*)(char *, int)>("mkostemp");
    noteWrite("open", AT_FDCWD, pattern);
    return real(pattern, flags);
}

int mkstemps(char *pattern, int suffix)
{
    static const auto real = next<int (*)(char *, int)>("mkstemps");
    noteWrite("open", AT_FDCWD, pattern);
    return real(pattern, suffix);
}

int mkostemps(char *pattern, int suffix, int flags)
{
    static const auto real = next<int (*)(char *, int, int)>("mkostemps");
    noteWrite("open", AT_FDCWD, pattern);
    return real(pattern, suffix, flags);
}

int rename(const char *from, const char *to)
{
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    noteWrite("rename", AT_FDCWD, to);
    return real(from, to);
}

int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    static const auto real = next<int (*)(int, const char *, int, const char *)>("renameat");
    noteWrite("rename", toDir, to);
    return real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    static const auto real = next<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    noteWrite("rename", toDir, to);
    return real(fromDir, from, toDir, to, flags);
}

int unlink(const char *path)
{
    static const auto real = next<int (*)(const char *)>("unlink");
    noteWrite("unlink", AT_FDCWD, path);
    return real(path);
}

int unlinkat(int dirfd, const char *path, int flags)
{
    static const auto real = next<int (*)(int, const char *, int)>("unlinkat");
    noteWrite("unlink", dirfd, path);
    return real(dirfd, path, flags);
}

int remove(const char *path)
{
    static const auto real = next<int (*)(const char *)>("remove");
    noteWrite("unlink", AT_FDCWD, path);
    return real(path);
}

int truncate(const char *path, off_t length)
{
    static const auto real = next<int (*)(const char *, off_t)>("truncate");
    noteWrite("truncate", AT_FDCWD, path);
    return real(path, length);
}

} // extern "C"
