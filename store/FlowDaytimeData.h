#pragma once
// Usage figures of a moment: the month's use, the day's use, the remainder,
// the total and a time. Nothing fills or reads it yet.
#include <QString>

class FlowDaytimeData
{
public:
    QString flowMouthsUse;
    QString flowDayUse;
    QString flowRemainUse;
    QString flowAll;
    QString flowTimes;
};
