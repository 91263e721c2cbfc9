#pragma once
// The totals of the current billing period from the package-balance reply (a
// row of allFlowTable) with the reply's package items.
#include "platform/Text.h"
#include "store/UserFlowUsageDatas.h"

#include <QList>
#include <optional>

class UserFlowAll
{
public:
    tide::Text allUseData;       // "alluse": total of the period's data packages
    tide::Text hasUseData;       // "hasuse": used of it
    tide::Text todayUseData;     // "todayuse": used today; "-1" when the portal has no figure
    tide::Text remainUseData;    // "remainuse"
    tide::Text unitData;         // "unit"
    tide::Text timeData;         // "time": time of the figures
    tide::Text payBeginTimeData; // "paybegintime": first day of the billing period
    tide::Text payEndTimeData;   // "payendtime": last day of the billing period, "yyyy-MM-dd"
    // "pitems": the package items in reply order. Kept in memory only: a
    // totals record read back from the database has none.
    std::optional<QList<UserFlowUsageDatas>> pltems;
};
