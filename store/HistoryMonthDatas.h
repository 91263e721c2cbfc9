#pragma once
// One past month of the portal's monthly history (a row of monthFlowTable).
// Every field is text, empty until set.
#include <QString>

class HistoryMonthDatas
{
public:
    QString historyAlluse;    // "alluse" (allUse): the data of the month's packages in all
    QString historyHasuse;    // "hasuse" (hasUse): the data used in the month
    QString historyMonth;     // "month" (month): the month, "yyyyMM"
    QString historyRemainuse; // "remainuse" (remainUse): the data left at the end of the month
    QString historyUnit;      // "unit" (unit): the unit of the three amounts
};
