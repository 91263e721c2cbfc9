#pragma once
// One hot word of the search page (a row of HotWordsTable).
#include "platform/Text.h"

class NavhotwordDatas
{
public:
    tide::Text actiontypeData;   // actiontype: "0" add or change, "1" remove
    tide::Text idData;           // id: key of update and delete
    tide::Text hotwordData;      // hotword: the word shown
    tide::Text keyinfoData;      // keyinfo: searched by the live matching
    tide::Text urlData;          // url: opened by a tap
    tide::Text hotlevelData;     // hotlevel: sort key (compared as text)
    tide::Text hottypeData;      // hottype
    tide::Text hottypevalueData; // hottypevalue
    tide::Text releasedateData;  // releasedate
    tide::Text searchtypeData;   // searchtype: the engine type the word belongs to
};
