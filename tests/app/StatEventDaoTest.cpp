/*
 * Checks that StatEventDao::tallyEvent records one analytics event per call, whose attributes are
 * the caller's map plus "__ct__" holding the count as text. A caller's own "__ct__" is
 * overwritten, the caller's map is left as it was, and an absent or empty map yields the count
 * alone.
 */
#include "TestSupport.h"

#include "app/StatEventDao.h"
#include "platform/services/AnalyticsKit.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace tide;

namespace {
QJsonObject lastAttributes()
{
    const QList<QJsonObject> events = AnalyticsKit::events();
    // An empty event list gives an empty object, so a missing event fails the comparison.
    return events.isEmpty() ? QJsonObject() : events.last()["attributes"].toObject();
}
} // namespace

TEST(StatEventDao, CountTravelsAsTheCtAttribute)
{
    test::TempSandbox box;
    AnalyticsKit::reset();

    StatEventDao::tallyEvent(events::MainFlow, std::nullopt, 1);
    EXPECT_EQ(AnalyticsKit::events().last()["id"].toString(), "MainFlow");
    EXPECT_EQ(lastAttributes(), QJsonObject({{"__ct__", "1"}}));

    const QVariantMap mine{{"jiemian", "ManageViewController"}};
    StatEventDao::tallyEvent(events::GetPush, mine, 1);
    EXPECT_EQ(lastAttributes(), QJsonObject({{"jiemian", "ManageViewController"}, {"__ct__", "1"}}));
    EXPECT_EQ(mine, QVariantMap({{"jiemian", "ManageViewController"}}));

    StatEventDao::tallyEvent(events::CXZSSafri, QVariantMap{{"__ct__", "9"}, {"URL", "http://a.example/"}}, 1);
    EXPECT_EQ(lastAttributes(), QJsonObject({{"URL", "http://a.example/"}, {"__ct__", "1"}}));

    StatEventDao::tallyEvent(events::NavCard, QVariantMap(), 3);
    EXPECT_EQ(lastAttributes(), QJsonObject({{"__ct__", "3"}}));
    AnalyticsKit::reset();
}
