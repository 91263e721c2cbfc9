#pragma once
// The subscriber's own place in the inviters' ranking. Every field is text,
// empty until set (an empty own-rank reply leaves all three empty).
#include <QString>

class MyExpendRankDatas
{
public:
    QString ranknoData; // "rankno": the subscriber's rank
    QString totalnum;   // "totalnum": how many people the subscriber has invited
    QString successnum; // "sucessnum": how many of them succeeded, carried unread
};
