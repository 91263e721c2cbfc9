#pragma once
// One invitation the subscriber has made. Every field is text, empty until
// set.
#include <QString>

class MySpreadDatas
{
public:
    QString spreadTimedata; // "spreadtime": when the invitation was made, carried unread
    QString phonenoData;    // "phoneno": the invited phone number
    QString stateData;      // "state": the invitation's state code
    QString statedescData;  // "statedesc": the state in words
};
