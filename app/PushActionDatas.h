#pragma once
// One push payload: the last element of the push's "action" list.
#include "platform/Text.h"

class PushActionDatas
{
public:
    tide::Text typeData;       // "type": "0" nothing, "1" usage, "2" packages, "3" navigation, "4" user centre
    tide::Text detailTypeData; // "detailtype": a place inside the screen
    tide::Text codeData;       // "code": a package or promotion to open
};
