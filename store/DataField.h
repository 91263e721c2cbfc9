#pragma once
// One column of the schema: its name, its table and its declared type.
#include "platform/Text.h"

class DataField
{
public:
    tide::Text dataFieldName;
    tide::Text dataSheetName;
    tide::Text dataDataBaseName; // the file name; the schema steps leave it unset
    tide::Text dataFieldType;    // always "text"
};
