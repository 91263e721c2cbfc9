// Starts a program, waits for it, and prints on one line its wall time in
// milliseconds, its peak resident memory in kilobytes, its exit status and
// the moment it was started (the monotonic clock, in milliseconds, which
// Qt's "%{time boot}" also reads):
//   run_measured PROGRAM [ARG...]   ->   "312.4 28160 0 81234567.890"
// The peak is the program's own: started from this small process, it does
// not inherit the peak of a large parent (a process's recorded peak includes
// that of the process image it replaced).
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: run_measured PROGRAM [ARG...]\n");
        return 2;
    }
    struct timespec started = {};
    clock_gettime(CLOCK_MONOTONIC, &started);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return 2;
    if (pid == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return 2;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%.1f %ld %d %.3f\n", ms, usage.ru_maxrss, code,
                double(started.tv_sec) * 1000.0 + double(started.tv_nsec) / 1e6);
    return 0;
}
