#pragma once
// One table of the schema with its columns, keyed by column name in the order
// they are declared.
#include "platform/Text.h"
#include "store/DataField.h"
#include "store/NamedMap.h"

class DataSheet
{
public:
    tide::Text dataSheetName;
    tide::Text dataBaseName; // "dataUsage.sqlite"
    tide::NamedMap<DataField> dataFields;
};
