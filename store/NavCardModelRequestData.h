#pragma once
// The parameters of a list request: an update type, a page size and the time
// of the last update. Nothing fills or reads it yet.
#include <QString>

class NavCardModelRequestData
{
public:
    QString updatetypeData;
    QString pagecountData;
    QString lastupdatetimeData;
};
