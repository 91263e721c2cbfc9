// The main() of every test executable: a headless application object, the
// test time zone, then GoogleTest.
#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/Fonts.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <time.h>

#if defined(__SANITIZE_THREAD__)
#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

// Under ThreadSanitizer only. Qt starts a child process (the simulated portal,
// the program under test) with clone(CLONE_VM | CLONE_VFORK): the child runs
// on the parent's memory until it executes its program. The sanitizer's clone
// handling expects a copied child, so what it does in the child lands in the
// parent's own thread state: from then on the test's main thread passes its
// calls straight through, its locks go unseen, and whatever it shares with
// another thread is reported as a race however it is guarded. Here such a
// child gets its own copy of the memory, which the sanitizer follows; Qt's
// start-up pipe reports a failed start either way.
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

namespace {
class ClockReset : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override
    {
        tide::Clock::reset();
        tide::Clock::setZone(QTimeZone("Asia/Shanghai"));
    }
};
} // namespace

int main(int argc, char **argv)
{
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    tide::prepareEnvironment(/*forceOffscreen=*/true);
    QApplication app(argc, argv);
    tide::Fonts::install();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ClockReset);
    return RUN_ALL_TESTS();
}
