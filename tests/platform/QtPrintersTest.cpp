// Qt's values in a test's failure, as GoogleTest prints them with the
// printers of tests/support/QtPrinters.h, which every test file gets with
// GoogleTest's own header.
#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using ::testing::PrintToString;

TEST(QtPrinters, ShowQtsValuesAsTheyRead)
{
    const struct
    {
        std::string printed;
        std::string expected;
    } cases[] = {
        {PrintToString(QStringLiteral("剩余流量 35.6M")), "\"剩余流量 35.6M\""},
        {PrintToString(QStringLiteral("line\n\"quoted\"")), "\"line\\n\\\"quoted\\\"\""},
        {PrintToString(QString()), "null QString"},
        {PrintToString(QStringList{"a", "流量"}), "{ \"a\", \"流量\" }"},
        {PrintToString(std::optional<QString>(QStringLiteral("(null)"))), "(\"(null)\")"},
        {PrintToString(QByteArray("GET / HTTP/1.1\r\n")), "\"GET / HTTP/1.1\\x0d\\n\""},
        {PrintToString(QByteArray("\x89PNG\x00", 5)), "\"\\x89PNG\\x00\" (5 bytes)"},
        {PrintToString(QSize(640, 1136)), "640 x 1136"},
        {PrintToString(QPointF(0.5, 20)), "(0.5, 20)"},
        {PrintToString(QRect(10, 20, 300, 44)), "300 x 44 at (10, 20)"},
        {PrintToString(QColor(0xf5, 0x4d, 0x4f)), "#f54d4f"},
        {PrintToString(QColor(0, 0, 0, 0x80)), "#80000000"},
        {PrintToString(QUrl("http://127.0.0.1:4555/pay.html?a=1")), "<http://127.0.0.1:4555/pay.html?a=1>"},
        {PrintToString(QDateTime(QDate(2026, 6, 15), QTime(10, 0), Qt::UTC)), "2026-06-15T10:00:00.000Z"},
        {PrintToString(QJsonObject{{"usertel", "13957121234"}}), "{\"usertel\":\"13957121234\"}"},
        {PrintToString(QImage(64, 32, QImage::Format_RGB32)), "QImage of 64 x 32 pixels, format 4, 1 pixels a point"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.printed, c.expected);
}

// A failing comparison names both values so.
TEST(QtPrinters, AFailedComparisonShowsBothValues)
{
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QStringLiteral("话费"), QStringLiteral("流量")), "\"流量\"");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QSize(640, 1136), QSize(640, 960)), "640 x 960");
}

namespace {

// The message of the one failure the check makes ("(no failure)" when it
// makes none).
std::string failureOf(const std::function<void()> &check)
{
    ::testing::TestPartResultArray results;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        check();
    }
    return results.size() == 1 ? std::string(results.GetTestPartResult(0).message()) : "(no failure)";
}

} // namespace

// A C string shows as the text it holds, not as its address: compared with
// a text of Qt's, or inside a list or an optional.
TEST(QtPrinters, ACStringShowsAsItsText)
{
    const char *v2 = "v2";
    const char *flow = "流量";
    const std::string messages[] = {
        failureOf([&] { EXPECT_EQ(QByteArray("v1"), v2); }),
        failureOf([&] { EXPECT_EQ(v2, QByteArray("v1")); }),
        failureOf([&] { EXPECT_EQ(QString("v1"), v2); }),
        failureOf([&] { EXPECT_EQ(std::optional<QString>("v1"), v2); }),
        failureOf([&] { EXPECT_EQ(QStringLiteral("话费"), flow); }),
    };
    for (const std::string &message : messages) {
        EXPECT_NE(message.find(std::string("\"") + (message.find("话费") != std::string::npos ? flow : v2) + "\""),
                  std::string::npos)
            << message;
        EXPECT_EQ(message.find("0x"), std::string::npos) << message;
    }
    EXPECT_EQ(PrintToString(std::vector<const char *>{"a", "流量"}), "{ \"a\", \"流量\" }");
    EXPECT_EQ(PrintToString(std::optional<const char *>("tab4")), "(\"tab4\")");
    EXPECT_EQ(PrintToString(std::vector<const char *>{nullptr}), "{ NULL }");
}
