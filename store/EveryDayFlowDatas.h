#pragma once
// One day of the portal's daily usage report (a row of everyDayFlowTable
// holds its day and total). Every field is text, empty until set.
#include <QString>

class EveryDayFlowDatas
{
public:
    QString EveryDayFlowbillday;  // "billday": the day, "yyyyMMdd"
    QString EveryDayFlowtotalres; // "totalres": the day's total data use in KB
    // Further figures of the same day, carried as the portal sends them and
    // never stored.
    QString EveryDayFlowidleres; // "idleres"
    QString EveryDayFlowbusyres; // "busyres"
    QString EveryDayFlowfreeres; // "freeres"
    QString EveryDayFlowbillres; // "billres"
    QString EveryDayFlowgjres;   // "gjres"
    QString EveryDayFlowsjres;   // "sjres"
    QString EveryDayFlowsnres;   // "snres"
    QString EveryDayFlowg2res;   // "g2res"
    QString EveryDayFlowg3res;   // "g3res"
    QString EveryDayFlowg4res;   // "g4res"
};
