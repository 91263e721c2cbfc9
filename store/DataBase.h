#pragma once
// One schema step: the database file it applies to and the tables it creates,
// keyed by table name in the order they are declared.
#include "platform/Text.h"
#include "store/DataSheet.h"
#include "store/NamedMap.h"

class DataBase
{
public:
    tide::Text dataBaseName; // "dataUsage.sqlite"
    tide::Text dataBasePath; // the full path of the file
    int dataBaseVersion = 0; // the step this record describes
    tide::NamedMap<DataSheet> dataSheets;
};
