#pragma once
// The benchmarks print their own tables: the program's log lines (its
// tide.* categories and its plain lines, information and debug) are off in
// a benchmark's process; warnings still show. QT_LOGGING_RULES still turns
// them on, for a run that wants to see them.
#include <QLoggingCategory>
#include <QString>

namespace bench {

inline void quietProgramLog()
{
    QLoggingCategory::setFilterRules(QStringLiteral("tide.*.debug=false\n"
                                                    "tide.*.info=false\n"
                                                    "default.debug=false\n"
                                                    "default.info=false"));
}

} // namespace bench
