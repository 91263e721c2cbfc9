/*
 * Turns scenario text into steps and steps back into text. parse splits the text into lines, and
 * for each line a LineReader hands out the command word; readArguments then reads the arguments
 * that command takes and checks their count and form. quoted and lineFor go the other way and
 * quote only where a plain word would read back differently, so the line lineFor writes parses
 * back to a step that is sameAs the one it came from. describe builds on lineFor for the log and
 * can mask typed text.
 */
#include "platform/scenario/ScenarioScript.h"

namespace tide {

namespace {

// These are the only directions swipe accepts, and they are matched case-sensitively, so "Left" is
// refused.
const QStringList kWays = {QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("up"),
                           QStringLiteral("down")};

// Any Unicode white space counts as a blank, tabs included, so a tab separates words just as a
// space does.
bool isBlank(QChar c)
{
    return c.isSpace();
}

// Reads a line word by word.
class LineReader
{
public:
    explicit LineReader(const QString &line)
        : m_line(line)
    {
    }

    bool atEnd()
    {
        // Blanks are skipped first, so a line of only blanks, or blanks after the last word,
        // counts as ended.
        skipBlanks();
        return m_pos >= m_line.size();
    }

    // The next word; no value with a message when it is malformed.
    std::optional<QString> word(QString *why)
    {
        skipBlanks();
        if (m_pos < m_line.size() && m_line.at(m_pos) == u'"')
            return quotedWord(why);
        // An unquoted word runs to the next blank and keeps its quotes and backslashes as they
        // are. At the end of the line it comes back empty, and callers treat that as missing.
        const qsizetype start = m_pos;
        while (m_pos < m_line.size() && !isBlank(m_line.at(m_pos)))
            ++m_pos;
        return m_line.mid(start, m_pos - start);
    }

    // The text that ends a line: one quoted word, or the rest of the line.
    std::optional<QString> text(QString *why)
    {
        skipBlanks();
        if (m_pos < m_line.size() && m_line.at(m_pos) == u'"') {
            std::optional<QString> w = quotedWord(why);
            // A quoted text must be the last thing on the line, so `tap "a" b` is refused with a
            // message.
            if (w && !atEnd()) {
                *why = QStringLiteral("text after the quoted text");
                return std::nullopt;
            }
            return w;
        }
        // Unquoted, the text is the rest of the line with trailing blanks trimmed; leading blanks
        // were already skipped, so `tap   Sign in  ` gives "Sign in".
        QString rest = m_line.mid(m_pos);
        m_pos = m_line.size();
        qsizetype end = rest.size();
        while (end > 0 && isBlank(rest.at(end - 1)))
            --end;
        rest.truncate(end);
        return rest;
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_line.size() && isBlank(m_line.at(m_pos)))
            ++m_pos;
    }

    std::optional<QString> quotedWord(QString *why)
    {
        ++m_pos; // the opening quote
        QString out;
        while (m_pos < m_line.size()) {
            const QChar c = m_line.at(m_pos++);
            if (c == u'"') {
                // The closing quote must end the word: `"a"b` is an error, while `"a" b` and a
                // quote at the very end of the line are accepted.
                if (m_pos < m_line.size() && !isBlank(m_line.at(m_pos))) {
                    *why = QStringLiteral("a blank must follow a closing quote");
                    return std::nullopt;
                }
                return out;
            }
            if (c != u'\\') {
                out += c;
                continue;
            }
            // A backslash as the line's last character leaves the loop, and the line is then
            // reported as an unclosed quote.
            if (m_pos >= m_line.size())
                break;
            const QChar e = m_line.at(m_pos++);
            switch (e.unicode()) {
            case u'"':
                out += u'"';
                break;
            case u'\\':
                out += u'\\';
                break;
            case u'n':
                out += u'\n';
                break;
            case u'r':
                out += u'\r';
                break;
            case u't':
                out += u'\t';
                break;
            default:
                *why = QStringLiteral("unknown escape \\%1").arg(e);
                return std::nullopt;
            }
        }
        *why = QStringLiteral("a quote is not closed");
        return std::nullopt;
    }

    // This is a reference, so the line given to the constructor must outlive the reader; in parse
    // it is the loop's local line.
    const QString &m_line;
    qsizetype m_pos = 0;
};

// Reads the arguments of one command; false with a message when they do not
// fit it.
bool readArguments(const QString &command, LineReader &reader, QStringList &args, QString *why)
{
    // Keeps a word or text that was read; an empty one is missing.
    auto keep = [&](const std::optional<QString> &got, const char *missing) {
        // When the reader returns no value it has already written why. keep adds a message only
        // for an empty result, such as `tap ""`.
        if (!got)
            return false;
        if (got->isEmpty()) {
            *why = QString::fromLatin1(missing);
            return false;
        }
        args << *got;
        return true;
    };
    auto text = [&](const char *missing) { return keep(reader.text(why), missing); };
    auto word = [&](const char *missing) { return keep(reader.word(why), missing); };
    auto end = [&](const char *extra) {
        if (reader.atEnd())
            return true;
        *why = QString::fromLatin1(extra);
        return false;
    };

    if (command == u"tap" || command == u"expect")
        return text("needs a text");
    // FIELD is one word (quoted if it holds blanks) and TEXT is the rest, so `type Name John
    // Smith` gives the field "Name" and the text "John Smith".
    if (command == u"type")
        return word("needs a field and a text") && text("needs a field and a text");
    if (command == u"swipe") {
        if (!word("needs left, right, up or down"))
            return false;
        if (!kWays.contains(args.first())) {
            *why = QStringLiteral("needs left, right, up or down");
            return false;
        }
        // The text after the direction is optional; when it is there it becomes the second
        // argument.
        return reader.atEnd() || text("needs a text after the direction");
    }
    if (command == u"wait") {
        if (!word("needs milliseconds"))
            return false;
        bool ok = false;
        const int ms = args.first().toInt(&ok);
        if (!ok || ms < 0 || ms > ScenarioScript::kMaxWaitMs) {
            *why = QStringLiteral("needs milliseconds (0 to %1)").arg(ScenarioScript::kMaxWaitMs);
            return false;
        }
        // The number is stored back in its plain form, so "0050" becomes "50" and lineFor writes
        // it that way.
        args.first() = QString::number(ms);
        return end("needs milliseconds only");
    }
    if (command == u"shot")
        return word("needs one file name") && end("needs one file name");
    if (command == u"quit")
        return end("takes nothing");
    *why = QStringLiteral("unknown command");
    return false;
}

bool needsQuotes(const QString &text)
{
    // A word must be quoted when reading it plain would give something else: an empty word reads
    // as missing, a leading quote starts a quoted word, and a blank splits it. Backslashes and
    // inner quotes alone need no quoting, since unquoted words keep them.
    if (text.isEmpty() || text.startsWith(u'"'))
        return true;
    for (const QChar c : text) {
        if (isBlank(c) || c == u'\n' || c == u'\r')
            return true;
    }
    return false;
}

} // namespace

std::optional<QList<ScenarioStep>> ScenarioScript::parse(const QString &text, QString *error)
{
    QList<ScenarioStep> steps;
    // The text is split on '\n' only; a '\r' ending a line is chopped below, so "\r\n" endings
    // read the same as "\n".
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(u'\r'))
            line.chop(1);
        // A byte-order mark is dropped only at the start of the first line, so the first command
        // is still recognised.
        if (i == 0 && line.startsWith(QChar(0xfeff)))
            line.remove(0, 1);
        LineReader reader(line);
        if (reader.atEnd())
            continue;
        QString why;
        const std::optional<QString> command = reader.word(&why);
        // A comment is recognised by its first word. The rest of a comment line is never parsed,
        // so an unclosed quote later in it raises no error.
        if (command && command->startsWith(u'#'))
            continue;
        // Lines are numbered from 1, and blank and comment lines are counted too, so the number
        // matches the line in the file.
        ScenarioStep step{int(i + 1), command.value_or(QString()), {}};
        if (!command || !readArguments(step.command, reader, step.args, &why)) {
            // The line itself is not repeated: it may hold a typed secret.
            if (error)
                *error = QStringLiteral("line %1: %2: %3").arg(i + 1).arg(quoted(step.command), why);
            return std::nullopt;
        }
        steps << step;
    }
    return steps;
}

QString ScenarioScript::quoted(const QString &text)
{
    // Plain words pass through unchanged; otherwise, for example, a text holding a tab and a quote
    // becomes "a\tb\"c" in its escaped form.
    if (!needsQuotes(text))
        return text;
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            out += c;
        }
    }
    return out + u'"';
}

QString ScenarioScript::lineFor(const ScenarioStep &step)
{
    QString line = step.command;
    // Each argument goes through quoted, so the step tap ["Sign in"] is written as `tap "Sign
    // in"`, which text() reads back as one quoted word.
    for (const QString &arg : step.args)
        line += u' ' + quoted(arg);
    return line;
}

QString ScenarioScript::describe(const ScenarioStep &step, bool hideTyped)
{
    // The mask has a fixed length, so the log shows neither the typed text nor its length, while
    // the field name stays visible. A type step from parse always has two arguments.
    if (hideTyped && step.command == u"type" && step.args.size() == 2)
        return QStringLiteral("type %1 ******").arg(quoted(step.args.first()));
    return lineFor(step);
}

} // namespace tide
