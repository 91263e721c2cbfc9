// The scenario file: placeholders, incremental lists, and the checked-in
// subscriber that end-to-end tests log in with.
#include "Scenario.h"
#include "TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace portalsim;

// Each case fixes the clock and expects one expansion. Month and day arithmetic crosses year and
// month ends, 2016 is a leap year so February ends on the 29th, and unknown names such as
// ${nothing} or a bare $x come out unchanged.
TEST(Scenario, PlaceholdersFollowTheClock)
{
    const struct {
        const char *now;
        const char *text;
        const char *expected;
    } cases[] = {
        {"2016-01-10 08:30:00", "${month-1}", "201512"},
        {"2016-01-10 08:30:00", "${month}/${day-10}", "201601/20151231"},
        {"2016-02-10 08:30:00", "${monthStart}..${monthEnd}", "2016-02-01..2016-02-29"},
        {"2016-02-29 23:59:59", "${today+1} ${now+2h}", "2016-03-01 2016-03-01 01:59:59"},
        {"2016-02-29 23:59:59", "${now-1d}|${now+30m}", "2016-02-28 23:59:59|2016-03-01 00:29:59"},
        {"2016-02-29 23:59:59", "${cnday}-${cnday+1}", "2016年02月29日-2016年03月01日"},
        {"2016-02-29 23:59:59", "${base}/img/a.png ${nothing} $x", "http://127.0.0.1:9/img/a.png ${nothing} $x"},
    };
    for (const auto &c : cases) {
        // Date and time are parsed apart and joined under Asia/Shanghai, so the wall-clock reading
        // of the case holds whatever the machine's own zone is.
        const QDateTime now(QDateTime::fromString(c.now, "yyyy-MM-dd HH:mm:ss").date(),
                            QDateTime::fromString(c.now, "yyyy-MM-dd HH:mm:ss").time(), QTimeZone("Asia/Shanghai"));
        EXPECT_EQ(expandText(c.text, {now, "http://127.0.0.1:9"}), c.expected) << c.text;
    }
}

TEST(Scenario, ChangeLogReportsChangesSinceAStamp)
{
    // Rows are keyed by "id", and the list is stamped 09:59:59. The second row's id is the number
    // 2, yet the removal of "2" below must find it.
    ChangeLog log("id", QJsonArray{QJsonObject{{"id", "1"}, {"t", "a"}}, QJsonObject{{"id", 2}, {"t", "b"}}},
                  "2015-06-15 09:59:59");
    EXPECT_EQ(log.changedSince("").size(), 2);
    // A stamp after the load stamp, 10:00:00 against 09:59:59, gives no rows.
    EXPECT_EQ(log.changedSince("2015-06-15 10:00:00").size(), 0);
    ASSERT_TRUE(log.apply("change", QJsonObject{{"id", "1"}, {"t", "A"}}, "2015-06-15 10:05:00"));
    ASSERT_TRUE(log.apply("remove", QJsonObject{{"id", "2"}}, "2015-06-15 10:05:00"));
    ASSERT_TRUE(log.apply("add", QJsonObject{{"id", "3"}, {"actiontype", "0"}}, "2015-06-15 10:06:00"));
    QString error;
    // Each refused change returns false and is not counted below: an unknown key, an unknown
    // action, and a row without the key field.
    EXPECT_FALSE(log.apply("remove", QJsonObject{{"id", "9"}}, "2015-06-15 10:06:00", &error));
    EXPECT_FALSE(log.apply("rename", QJsonObject{{"id", "1"}}, "2015-06-15 10:06:00", &error));
    EXPECT_FALSE(log.apply("add", QJsonObject{{"t", "no key"}}, "2015-06-15 10:06:00", &error));

    // This stamp equals that of the change and the removal, and both are reported, so rows stamped
    // at the given time count as changed.
    const QJsonArray since = log.changedSince("2015-06-15 10:05:00");
    ASSERT_EQ(since.size(), 3);
    EXPECT_EQ(since[0].toObject().value("t").toString(), "A");
    // The middle entry stands for the removal of row 2, which the list marks with actiontype "1".
    EXPECT_EQ(since[1].toObject().value("actiontype").toString(), "1");
    EXPECT_EQ(since[2].toObject().value("id").toString(), "3");
    // A first download gets the live rows only.
    EXPECT_EQ(log.changedSince("").size(), 2);
    EXPECT_EQ(log.current().size(), 2);
    // The filter drops row 1 and the limit keeps one row, leaving row 3.
    const QJsonArray limited = log.changedSince("", [](const QJsonObject &o) { return o.value("id") != "1"; }, 1);
    ASSERT_EQ(limited.size(), 1);
    EXPECT_EQ(limited[0].toObject().value("id").toString(), "3");
}

TEST(Scenario, CheckedInSubscriberAndLists)
{
    QFile f(tide::test::sourceDir() + "/tools/portal-sim/scenario/yunze.json");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    Scenario s;
    QString error;
    ASSERT_TRUE(s.load(f.readAll(), "2015-06-15 09:59:59", &error)) << error.toStdString();
    const QJsonObject *sub = s.subscriber("13957121234");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->value("password").toString(), "135790");
    EXPECT_EQ(sub->value("imsi").toString(), "460021571234567");
    // Lookup by IMSI must return the same stored object as lookup by number; the pointers are
    // compared.
    EXPECT_EQ(s.subscriberByImsi("460021571234567"), sub);
    EXPECT_EQ(s.text("verificationCode"), "246810");
    EXPECT_EQ(sub->value("history").toArray().size(), 6); // this month and five before it
    for (const QString &list : Scenario::listNames())
        EXPECT_FALSE(s.list(list)->current().isEmpty()) << list.toStdString();
    // Promotions of the four update types.
    QSet<QChar> types;
    for (const QJsonValue &v : s.list("promotions")->current())
        types << v.toObject().value("ptype").toString().at(0);
    EXPECT_EQ(types, (QSet<QChar>{'Y', 'A', 'P', 'K'}));

    // Each malformed text makes load fail: a subscriber with only a name, a site without an id, a
    // change naming an unknown list, and a top level that is an array.
    EXPECT_FALSE(s.load(R"({"subscribers":[{"name":"x"}]})", "", &error));
    EXPECT_FALSE(s.load(R"({"sites":[{"title":"no id"}]})", "", &error));
    EXPECT_FALSE(s.load(R"({"changes":[{"list":"nope"}]})", "", &error));
    EXPECT_FALSE(s.load("[1,2]", "", &error));
}
