/*
 * Tests the text helpers and the clock. formatObject must render absent values as "(null)", and
 * cformat must ignore the numeric locale. intValue and doubleValue must read only a leading
 * number, and Clock must keep a pinned time, advance it and reset it.
 */
#include "TestSupport.h"

#include "platform/Text.h"
#include "platform/threads/Clock.h"

#include <clocale>
#include <gtest/gtest.h>

using namespace tide;

TEST(Text, AbsentFormatsAsNull)
{
    EXPECT_EQ(formatObject(std::nullopt), "(null)");
    EXPECT_EQ(formatObject(QString()), "");
    EXPECT_EQ(formatObject(QStringLiteral("流量")), "流量");
}

TEST(Text, CFormatIgnoresUserLocale)
{
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    // The string is copied at once because the pointer setlocale returns may be overwritten by the
    // next setlocale call.
    const std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // may be missing: then C anyway
    EXPECT_EQ(cformat("%.2f", 100.0f + 50.505f), "150.51");
    EXPECT_EQ(cformat("%.2f", 2.675), "2.67"); // binary value just below .675
    // The binary values 0.5 and 1.5 are exact halves, and they round to the even neighbour: "0"
    // and "2".
    EXPECT_EQ(cformat("%.0f", 0.5), "0");
    EXPECT_EQ(cformat("%.0f", 1.5), "2");
    EXPECT_EQ(cformat("%d元", 12), "12元");
    // A 400-character argument must come back whole and not be cut short.
    EXPECT_EQ(cformat("%s", std::string(400, 'x').c_str()).size(), 400);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Text, LeadingNumberValues)
{
    const struct {
        const char *text;
        int value;
    } ints[] = {{"42", 42},      {"  -7abc", -7},         {"+3", 3},   {"abc", 0},   {"", 0},
                {"1.9", 1},      {"\t 12 34", 12},        {"- 5", 0},  {"99999999999", 2147483647},
                {"-99999999999", -2147483648}};
    for (const auto &c : ints)
        EXPECT_EQ(intValue(QString::fromUtf8(c.text)), c.value) << c.text;

    const struct {
        const char *text;
        double value;
    } floats[] = {{"50.505", 50.505}, {" 1e3MB", 1000.0}, {"-0.5", -0.5}, {"M5", 0.0},
                  {"nan", 0.0},       {"inf", 0.0},       {"0x10", 0.0},  {".5", 0.5}};
    for (const auto &c : floats)
        EXPECT_DOUBLE_EQ(doubleValue(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_EQ(floatValue("50.505"), 50.505f);
}

TEST(Clock, PinnedNowAndZone)
{
    test::pinNow("2026-12-14 23:59:30");
    EXPECT_EQ(Clock::now().toString("yyyy-MM-dd HH:mm:ss"), "2026-12-14 23:59:30");
    Clock::advance(45 * 1000);
    // 23:59:30 plus 45 s is 00:00:15, so the date rolls over to the 15th.
    EXPECT_EQ(Clock::today(), QDate(2026, 12, 15));
    // 00:00:15 local reads 16:00 in UTC, which shows the pinned zone is eight hours ahead of UTC.
    EXPECT_EQ(Clock::now().toUTC().toString("HH:mm"), "16:00");
    Clock::reset();
    EXPECT_FALSE(Clock::isPinned());
    // After reset the clock follows real time again, within two seconds.
    EXPECT_LE(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())), 2);
}
