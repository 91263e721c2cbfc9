#pragma once
// The benchmarks print their own tables and nothing else: the program's log
// (its tide.* categories, at every level) is off in a benchmark's process.
// QT_LOGGING_RULES still turns it on, for a run that wants to see it.
#include <QLoggingCategory>
#include <QString>

namespace bench {

inline void quietProgramLog()
{
    QLoggingCategory::setFilterRules(QStringLiteral("tide.*=false"));
}

} // namespace bench
