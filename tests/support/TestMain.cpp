// The main() of every test executable: a mount namespace of its own (for
// the small file systems of full-disk tests), a headless application object
// (one that shows the main-thread probe where each event begins and ends),
// the test time zone, the program's fonts and widget style, then GoogleTest.
#include "MainThreadProbe.h"
#include "SmallFileSystem.h"
#include "platform/threads/Clock.h"
#include "platform/threads/Environment.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/WidgetStyle.h"

#include <gtest/gtest.h>
#include <time.h>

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
    // First, while this is the only thread: every thread made after it
    // shares the namespace.
    tide::test::SmallFileSystem::enterPrivateMounts();
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    tide::prepareEnvironment(/*forceOffscreen=*/true);
    tide::test::ProbedApplication app(argc, argv);
    tide::Fonts::install();
    tide::WidgetStyle::install();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ClockReset);
    return RUN_ALL_TESTS();
}
