// The usage-analytics kit's log in the data folder.
#include "DeviceServicesFixture.h"

#include "platform/disk/DiskWriter.h"
#include "platform/threads/Clock.h"

#include <QFileInfo>
#include <QJsonArray>

using namespace tide;
using tide::test::DeviceServices;

using AnalyticsLog = DeviceServices;

// Each kit call below appends one JSON line in call order. The end for a page that never began is
// still written, which is why seven kinds are expected below.
TEST_F(AnalyticsLog, StartPagesAndCountedEventsAreJsonLinesInTheDataFolder)
{
    test::pinNow("2026-12-14 10:00:00");
    AnalyticsKit::startWithAppkey("5a191421c9daaaf8971264f4", AnalyticsKit::BATCH, "http://127.0.0.1:4555/us/app/id987654321");
    AnalyticsKit::setAppVersion("1.0.0");
    AnalyticsKit::beginLogPageView("FlowViewController");
    AnalyticsKit::event("GetPush", {{"jiemian", "FlowViewController"}, {"__ct__", "1"}});
    AnalyticsKit::event("MainFlow", {{"__ct__", "1"}});
    Clock::advance(1500);
    AnalyticsKit::endLogPageView("FlowViewController");
    AnalyticsKit::endLogPageView("NeverBegun");

    EXPECT_TRUE(AnalyticsKit::logFile().startsWith(sandbox.dataDir()));
    // Qt permission flags 0x0070 and 0x0007 are the group and other bits, so this checks that only
    // the owner can read or write the log.
    EXPECT_EQ(int(QFileInfo(AnalyticsKit::logFile()).permissions()) & 0x0077, 0);
    const auto lines = AnalyticsKit::entries();
    QStringList kinds;
    for (const auto &o : lines)
        kinds << o.value("kind").toString();
    EXPECT_EQ(kinds, QStringList({"start", "version", "page_begin", "event", "event", "page_end", "page_end"}));

    EXPECT_EQ(lines[0].value("appKey").toString(), "5a191421c9daaaf8971264f4");
    // The report policy is stored as a plain integer, and the test expects BATCH to appear as 1.
    EXPECT_EQ(lines[0].value("reportPolicy").toInt(), 1);
    EXPECT_EQ(lines[0].value("channelId").toString(), "http://127.0.0.1:4555/us/app/id987654321");
    EXPECT_EQ(lines[1].value("version").toString(), "1.0.0");
    // The pinned time is written with milliseconds and an explicit +08:00 offset, not in UTC.
    EXPECT_EQ(lines[0].value("time").toString(), "2026-12-14T10:00:00.000+08:00");

    const auto events = AnalyticsKit::events();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].value("id").toString(), "GetPush");
    EXPECT_EQ(events[0].value("attributes").toObject(),
              QJsonObject({{"jiemian", "FlowViewController"}, {"__ct__", "1"}}));
    EXPECT_EQ(events[1].value("attributes").toObject(), QJsonObject({{"__ct__", "1"}}));

    EXPECT_EQ(lines[5].value("page").toString(), "FlowViewController");
    // The duration is the gap on the test clock between begin and end: the 1500 ms advanced above.
    EXPECT_EQ(lines[5].value("durationMs").toInt(), 1500);
    EXPECT_FALSE(lines[6].contains("durationMs")) << "an end without a begin has no duration";
}

TEST_F(AnalyticsLog, AnUnreadableLineDoesNotHideTheOthers)
{
    AnalyticsKit::event("NavWeb", {{"__ct__", "1"}});
    // Another writer's line, once the kit's is in the file.
    DiskWriter::flush();
    QFile file(AnalyticsKit::logFile());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("{broken\n");
    file.close();
    AnalyticsKit::event("NavCard", {{"7", "http://x.example/"}, {"__ct__", "1"}});
    const auto events = AnalyticsKit::events();
    // The line that fails to parse is skipped rather than ending the read, so the event written
    // after it is still found.
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[1].value("id").toString(), "NavCard");
}
