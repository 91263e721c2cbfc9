#pragma once
// What the scanner tells the user in alerts: that codes cannot be read here,
// for its parts are missing, or not now, for the code reader does not start.
// Neither is queued again while it shows, and each is taken away,
// unanswered, shown or waiting, as soon as the reader runs: it is no longer
// true, and it would stand in front of what the scanner found (the page
// that opened the scanner shows the code read in an alert of its own).
#include <QString>

namespace tide {

class CodeScannerAlerts
{
public:
    // Codes cannot be read here: the scanner's parts are missing.
    static void tellMissing();
    static QString missingMessage();
    // Codes cannot be read now: the code reader does not start.
    static void tellCannotStart();
    static QString cannotStartMessage();
    // The code reader runs (again): the alerts saying that it is missing or
    // does not start, those that still stand, go.
    static void readerRuns();
};

} // namespace tide
