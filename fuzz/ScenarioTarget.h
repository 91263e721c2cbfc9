#pragma once
// The scenario-file reader as one function over arbitrary bytes, for the
// fuzzer and for the replay of its seeds in the ordinary tests.
//
// Returns false when a property that must hold for every input does not:
// a refused text is refused with "line N: COMMAND: why" for a line N of the
// text (COMMAND written as one word); an accepted one gives only steps the runner knows, with the
// arguments each needs, on rising lines of the text; and the steps written
// back line by line read back as the same steps. Crashes, leaks and
// undefined behaviour are the sanitizers' to find.
#include "platform/scenario/ScenarioScript.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace tide::fuzz {

inline bool scenarioStepIsWhole(const ScenarioStep &step)
{
    const QString &c = step.command;
    const QStringList &a = step.args;
    for (const QString &arg : a) {
        if (arg.isEmpty())
            return false;
    }
    if (c == u"tap" || c == u"expect" || c == u"shot")
        return a.size() == 1;
    if (c == u"type")
        return a.size() == 2;
    if (c == u"swipe") {
        static const QStringList ways = {"left", "right", "up", "down"};
        return (a.size() == 1 || a.size() == 2) && ways.contains(a.first());
    }
    if (c == u"wait") {
        bool ok = false;
        const int ms = a.value(0).toInt(&ok);
        return a.size() == 1 && ok && ms >= 0 && ms <= ScenarioScript::kMaxWaitMs && a.first() == QString::number(ms);
    }
    return c == u"quit" && a.isEmpty();
}

inline bool scenarioHolds(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const qsizetype lineCount = text.count(u'\n') + 1;
    QString error;
    const std::optional<QList<ScenarioStep>> steps = ScenarioScript::parse(text, &error);
    if (!steps) {
        static const QRegularExpression form(
            QStringLiteral(R"re(^line ([0-9]+): (?:"(?:[^"\\]|\\.)*"|[^\s"]\S*): )re"));
        const QRegularExpressionMatch m = form.match(error);
        if (!m.hasMatch())
            return false;
        const qlonglong line = m.captured(1).toLongLong();
        return line >= 1 && line <= lineCount;
    }
    int previous = 0;
    QStringList lines;
    for (const ScenarioStep &step : *steps) {
        if (step.line <= previous || step.line > lineCount || !scenarioStepIsWhole(step))
            return false;
        previous = step.line;
        lines << ScenarioScript::lineFor(step);
    }
    const std::optional<QList<ScenarioStep>> back = ScenarioScript::parse(lines.join(u'\n'));
    if (!back || back->size() != steps->size())
        return false;
    for (qsizetype i = 0; i < steps->size(); ++i) {
        if (!back->at(i).sameAs(steps->at(i)) || back->at(i).line != i + 1)
            return false;
    }
    return true;
}

} // namespace tide::fuzz
