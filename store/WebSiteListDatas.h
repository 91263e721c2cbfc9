#pragma once
// One entry of the navigation page's site list (a row of websiteListTable):
// a group of sites (type "2") or a site (type "1").
#include "platform/Text.h"

class WebSiteListDatas
{
public:
    tide::Text actiontypeData; // actiontype: "1" remove, "0" add or change
    tide::Text idData;         // id: key of update and delete; a group's entries carry it in parent_id
    tide::Text typeData;       // type: "2" group, "1" site
    tide::Text titleData;      // title
    tide::Text imageData;      // image: icon address
    tide::Text tipsData;       // tips
    tide::Text urlData;        // url: opened by a tap
    tide::Text hotlevel;       // hotlevel: "1" hot (red title); sort key of the live matching
    tide::Text expandData;     // expand
    tide::Text parent_idData;  // parent_id: the group's id, "0" at the top level
    tide::Text levelData;      // level
    tide::Text indexData;      // indexData
    tide::Text releaseData;    // releasedate

    bool operator==(const WebSiteListDatas &) const = default;
};
