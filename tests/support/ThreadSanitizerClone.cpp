// Linked into every test program (see tests/CMakeLists.txt); empty unless the
// tests are built with ThreadSanitizer (make tsan).
//
// Qt starts a child process (the simulated portal, the program under test)
// with clone(CLONE_VM | CLONE_VFORK): the child runs on the parent's memory
// until it executes its program. The sanitizer's clone interceptor expects a
// copied child: it runs its fork handling in the child (ForkChildAfter, see
// TSAN_INTERCEPTOR(int, clone, ...) in compiler-rt's
// lib/tsan/rtl/tsan_interceptors_posix.cpp, in gcc's libtsan since gcc 12),
// and with a shared address space that lands in the parent's own thread
// state: from then on the test's main thread passes its calls straight
// through, its locks go unseen, and whatever it shares with another thread is
// reported as a race however it is guarded. Here such a child gets its own
// copy of the memory, which the sanitizer follows; Qt's start-up pipe reports
// a failed start either way.
//
// This clone() sits in front of the sanitizer's and hands on to it: gcc links
// the sanitizer as a shared library (libtsan.so, not -static-libtsan), so the
// program's own clone() is found first and dlsym(RTLD_NEXT) reaches the
// interceptor. clang links the sanitizer into the program itself, where this
// definition would replace the interceptor and RTLD_NEXT would lead to the C
// library's clone(): the sanitizer would never see the child.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TIDE_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define TIDE_THREAD_SANITIZER 1
#endif

#if defined(TIDE_THREAD_SANITIZER)
#if defined(__clang__) || !defined(__GNUC__)
#error "The tests' clone() for ThreadSanitizer needs gcc's shared sanitizer runtime; build make tsan with gcc."
#endif

#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
{
    va_list rest;
    va_start(rest, arg);
    pid_t *parentTid = va_arg(rest, pid_t *);
    void *tls = va_arg(rest, void *);
    pid_t *childTid = va_arg(rest, pid_t *);
    va_end(rest);
    using Clone = int (*)(int (*)(void *), void *, int, void *, ...);
    static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    if ((flags & CLONE_VM) && (flags & CLONE_VFORK))
        flags &= ~(CLONE_VM | CLONE_VFORK);
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}
#endif
