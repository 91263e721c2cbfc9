#pragma once
// One row of the inviters' ranking. Every field is text, empty until set.
#include <QString>

class expendRankDatas
{
public:
    QString ranknoData;    // "rankno": the inviter's rank
    QString spreadnumData; // "spreadnum": how many people the inviter has invited
    QString usertelData;   // "usertel": the inviter's phone number as the portal sends it
};
