// Starts a program, waits for it, and prints on one line its wall time in
// milliseconds, its peak resident memory in kilobytes and its exit status:
//   run_measured PROGRAM [ARG...]   ->   "312.4 28160 0"
// The peak is the program's own: started from this small process, it does
// not inherit the peak of a large parent (a process's recorded peak includes
// that of the process image it replaced).
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: run_measured PROGRAM [ARG...]\n");
        return 2;
    }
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
    std::printf("%.1f %ld %d\n", ms, usage.ru_maxrss, code);
    return 0;
}
