#pragma once
// One usage-statistics counter (a row of userActionTable): how often a screen
// was opened since the last successful upload.
#include "platform/Text.h"

class UsersActionsDatas
{
public:
    tide::Text cfunidData;       // cfunid: the screen's code ("0" usage tab, "2" package details,
                                 // "3" packages tab, "4" recommendations, "10" settings)
    tide::Text clicksData;       // clicks: the count, decimal text
    tide::Text ceneratedateData; // ceneratedate: when last counted, "yyyy-MM-dd HH:mm:ss"
};
