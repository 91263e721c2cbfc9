#pragma once
// One search engine published by the portal (a row of SearchModelsTable).
#include "platform/Text.h"

#include <QList>
#include <optional>

class SearchModesDatas
{
public:
    tide::Text actiontypeData;  // actiontype: "0" add or change, "1" remove
    tide::Text idData;          // idData: key of update and delete
    tide::Text searchnameData;  // searchname: shown on the search page
    tide::Text acoloriconData;  // acoloricon: plain icon of the search bar
    tide::Text multicolourData; // multicolour: coloured icon of the search page
    tide::Text searchurlData;   // searchurl: the typed text is appended to it
    tide::Text typeData;        // type: selects the engine's hot words
    tide::Text sequenceData;    // sequence: stored only, no listing orders by it
    tide::Text viewstateData;   // viewstate
    tide::Text releasedateData; // releasedate

    // Every stored engine in stored order, unchanged; no list when the
    // database cannot be read.
    static std::optional<QList<SearchModesDatas>> getSearchBarArray();
};
