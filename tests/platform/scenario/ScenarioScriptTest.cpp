/*
 * Checks how ScenarioScript reads script text into steps, the messages it gives for lines it
 * refuses, how its written lines read back, and how it describes a step with typed text masked.
 * Two helpers wrap parse: parsed expects the text to be read and returns its steps, and errorOf
 * expects it to be refused and returns parse's message. Each test walks a table of cases through
 * these helpers. The round-trip test writes each step with lineFor, joins the lines with newlines,
 * reads them back and compares each result with sameAs.
 */
#include "platform/scenario/ScenarioScript.h"

#include <gtest/gtest.h>

using tide::ScenarioScript;
using tide::ScenarioStep;

namespace {

// Fails the test with parse's message when the text is refused, then returns an empty list so the
// caller's size check fails instead of reaching value() on an empty optional.
QList<ScenarioStep> parsed(const QString &text)
{
    QString error;
    const auto steps = ScenarioScript::parse(text, &error);
    EXPECT_TRUE(steps.has_value()) << error.toStdString();
    return steps.value_or(QList<ScenarioStep>());
}

// Fails the test, naming the text, if parse accepts it; otherwise returns the message parse wrote
// into error.
QString errorOf(const QString &text)
{
    QString error;
    EXPECT_FALSE(ScenarioScript::parse(text, &error).has_value()) << text.toStdString();
    return error;
}

} // namespace

TEST(ScenarioScript, ReadsEachCommandWithPlainAndQuotedTexts)
{
    const struct
    {
        const char *line;
        const char *command;
        QStringList args;
    } cases[] = {
        {"tap 服务密码登录", "tap", {"服务密码登录"}},
        {"  tap   a text with spaces  ", "tap", {"a text with spaces"}},
        {"tap 他说\"好\"", "tap", {"他说\"好\""}}, // unquoted: quotes are literal
        {"tap C:\\path", "tap", {"C:\\path"}},
        {"expect \"  padded  \"", "expect", {"  padded  "}},
        {"expect \"say \\\"hi\\\"\"", "expect", {"say \"hi\""}},
        {"type 请输入手机号 13800138000", "type", {"请输入手机号", "13800138000"}},
        {"type 反馈意见 two words here", "type", {"反馈意见", "two words here"}},
        {"type \"a field\" \"line 1\\nline 2\\t\\\\\"", "type", {"a field", "line 1\nline 2\t\\"}},
        {"type \"\\r\" x", "type", {"\r", "x"}},
        {"swipe left", "swipe", {"left"}},
        {"swipe up 流量 日报", "swipe", {"up", "流量 日报"}},
        {"wait 0", "wait", {"0"}},
        {"wait 0250", "wait", {"250"}},
        {"shot walk/home.png", "shot", {"walk/home.png"}},
        {"shot \"my shots/a.png\"", "shot", {"my shots/a.png"}},
        {"quit", "quit", {}},
        {"\"tap\" x", "tap", {"x"}},
        {"tap x\r", "tap", {"x"}},
    };
    for (const auto &c : cases) {
        const QList<ScenarioStep> steps = parsed(QString::fromUtf8(c.line));
        ASSERT_EQ(steps.size(), 1) << c.line;
        EXPECT_EQ(steps[0].command, QString::fromLatin1(c.command)) << c.line;
        EXPECT_EQ(steps[0].args, c.args) << c.line;
        EXPECT_EQ(steps[0].line, 1);
    }
}

TEST(ScenarioScript, SkipsCommentsAndBlankLinesAndCountsLines)
{
    const QList<ScenarioStep> steps =
        parsed(QStringLiteral("\xfeff# a walk\r\n\n   \t\n  # indented comment\ntap 下一页\r\n#tap never\nquit"));
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps[0].line, 5);
    EXPECT_EQ(steps[0].args, QStringList{"下一页"});
    EXPECT_EQ(steps[1].line, 7);
    EXPECT_EQ(steps[1].command, "quit");
}

TEST(ScenarioScript, RefusesLinesItDoesNotUnderstandAndSaysWhere)
{
    const struct
    {
        const char *text;
        const char *error;
    } cases[] = {
        {"jump 3", "line 1: jump: unknown command"},
        {"tap", "line 1: tap: needs a text"},
        {"tap \"\"", "line 1: tap: needs a text"},
        {"tap \"open", "line 1: tap: a quote is not closed"},
        {"tap \"a\"b", "line 1: tap: a blank must follow a closing quote"},
        {"tap \"a\" b", "line 1: tap: text after the quoted text"},
        {"tap \"\\q\"", "line 1: tap: unknown escape \\q"},
        {"tap \"ends in a backslash\\", "line 1: tap: a quote is not closed"},
        {"type 请输入手机号", "line 1: type: needs a field and a text"},
        {"swipe sideways", "line 1: swipe: needs left, right, up or down"},
        {"swipe", "line 1: swipe: needs left, right, up or down"},
        {"wait soon", "line 1: wait: needs milliseconds (0 to 3600000)"},
        {"wait -1", "line 1: wait: needs milliseconds (0 to 3600000)"},
        {"wait 3600001", "line 1: wait: needs milliseconds (0 to 3600000)"},
        {"wait 5 6", "line 1: wait: needs milliseconds only"},
        {"shot a.png b.png", "line 1: shot: needs one file name"},
        {"quit now", "line 1: quit: takes nothing"},
        {"# fine\n\ntap ok\nfly", "line 4: fly: unknown command"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(errorOf(QString::fromUtf8(c.text)), QString::fromUtf8(c.error)) << c.text;
}

// A bad line may carry what someone meant to type into a password field: the
// message names the line and the command, never the rest of it.
TEST(ScenarioScript, ErrorsDoNotRepeatTheLine)
{
    // The unclosed quote holds what would be typed, and the message must not contain it.
    const QString error = errorOf(QStringLiteral("type 请输入服务密码 \"135790"));
    EXPECT_EQ(error, "line 1: type: a quote is not closed");
    EXPECT_FALSE(error.contains("135790"));
}

TEST(ScenarioScript, WrittenStepsReadBackTheSame)
{
    const QList<ScenarioStep> steps = {
        {1, "tap", {"plain"}},
        {2, "tap", {"two words"}},
        {3, "expect", {"\"starts with a quote"}},
        {4, "expect", {" lead and trail\t"}},
        {5, "type", {"a field", "line 1\nline 2\r\n\t\"quoted\" \\ back"}},
        {6, "type", {"#field", "#text"}},
        {7, "swipe", {"down"}},
        {8, "swipe", {"right", "a\u3000wide space"}},
        {9, "wait", {"15"}},
        {10, "shot", {"dir with space/x.png"}},
        {11, "quit", {}},
    };
    // lineFor leaves a plain word bare and quotes and escapes a text with blanks, quotes or
    // control characters. Step 8 carries an ideographic space, U+3000.
    QStringList lines;
    for (const ScenarioStep &step : steps)
        lines << ScenarioScript::lineFor(step);
    const QList<ScenarioStep> back = parsed(lines.join(u'\n'));
    ASSERT_EQ(back.size(), steps.size()) << lines.join(u'\n').toStdString();
    for (qsizetype i = 0; i < steps.size(); ++i)
        EXPECT_TRUE(back[i].sameAs(steps[i])) << lines[i].toStdString();
    EXPECT_EQ(lines[0], "tap plain");
    EXPECT_EQ(lines[1], "tap \"two words\"");
    EXPECT_EQ(lines[4], "type \"a field\" \"line 1\\nline 2\\r\\n\\t\\\"quoted\\\" \\\\ back\"");
}

TEST(ScenarioScript, DescribesTypedTextMaskedWhenAsked)
{
    const ScenarioStep step{3, "type", {"请输入服务密码", "135790"}};
    EXPECT_EQ(ScenarioScript::describe(step, false), "type 请输入服务密码 135790");
    // With masking, the typed text becomes one asterisk per character, so the six characters of
    // 135790 give ******. A tap's text is left as it is.
    EXPECT_EQ(ScenarioScript::describe(step, true), "type 请输入服务密码 ******");
    const ScenarioStep tap{4, "tap", {"登录"}};
    EXPECT_EQ(ScenarioScript::describe(tap, true), "tap 登录");
}
