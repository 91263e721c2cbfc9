#pragma once
// A recommended activity: picture, message and time. Declared for the
// portal's activity records; nothing fills or reads it yet.
#include "platform/Text.h"

class RecommendActiyData
{
public:
    tide::Text recommendImageURL;
    tide::Text recommendMessage;
    tide::Text recommendTimes;
};
