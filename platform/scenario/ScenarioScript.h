#pragma once
// The text of a scenario: what the scenario runner walks, read and written
// without any window. One step a line; blank lines and lines whose first
// character (after blanks) is '#' are skipped. A line ending "\r\n" counts as
// ending "\n".
//
//   tap TEXT                 expect TEXT
//   type FIELD TEXT          swipe left|right|up|down [TEXT]
//   wait MS                  shot FILE
//   quit
//
// Words are separated by blanks. A word that begins with a double quote is a
// quoted word: it runs to the next double quote that is not escaped, and
// inside it \" is a double quote, \\ a backslash, \n a new line, \r a
// carriage return and \t a tab; any other backslash is an error, and so is a
// missing closing quote or anything but a blank right after it. A word that
// does not begin with a quote is taken literally, quotes and backslashes
// included. The TEXT at the end of tap, expect, type and swipe is either one
// quoted word or, unquoted, the rest of the line as it stands (without the
// blanks around it), so a plain text needs no quotes even with spaces in it:
//
//   tap 服务密码登录
//   type 反馈意见 "第一行\n他说：\"好\""
//   expect 提交成功：13800138000
//
// FIELD and FILE are single words (quote them for spaces); MS is a number of
// milliseconds from 0 to 3,600,000. An empty text is an error.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tide {

struct ScenarioStep
{
    int line = 0;    // 1-based line of the script
    QString command; // tap, type, swipe, wait, expect, shot, quit
    QStringList args;

    bool sameAs(const ScenarioStep &other) const { return command == other.command && args == other.args; }
};

class ScenarioScript
{
public:
    static constexpr int kMaxWaitMs = 3600000;

    // The steps of a script, in order; no value (and a message "line N: ...")
    // when a line is not understood.
    static std::optional<QList<ScenarioStep>> parse(const QString &text, QString *error = nullptr);

    // A line that reads back as the same step.
    static QString lineFor(const ScenarioStep &step);
    // The text as one word: as it stands when it can be, else quoted.
    static QString quoted(const QString &text);
    // The step as a log shows it; with hideTyped the typed text of a type
    // step is replaced by a mask of fixed length.
    static QString describe(const ScenarioStep &step, bool hideTyped);
};

} // namespace tide
