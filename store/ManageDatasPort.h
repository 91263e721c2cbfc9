#pragma once
// One promotion, banner or recommended product (a row of recommandTable).
// Screens also use it to open the in-app browser: an empty record with only
// managepname (the title) and manageOrdercode (the address) set, never
// stored.
#include "platform/Text.h"

class ManageDatasPort
{
public:
    tide::Text manageActiontype;      // "actiontype" / Actiontype: "0" add or replace, "1" remove
    tide::Text manageArea;            // "area" / Area
    tide::Text manageBegindate;       // "begindate" / Begindate: first day
    tide::Text manageCancelcode;      // "cancelcode" / Cancelcode
    tide::Text manageEnddate;         // "enddate" / Enddate: last day, "yyyy年MM月dd日"
    tide::Text manageHotlevel;        // "hotlevel" / Hotlevel
    tide::Text manageOrdercode;       // "ordercode" / Ordercode: product code, "number:text" or address
    tide::Text manageOrderway;        // "orderway" / Orderway: "0" page, "1" request, "2" SMS, "3" browser
    tide::Text managepcode;           // "pcode": the promotion code, key of replacements and removals
    tide::Text managepdesc;           // "pdesc": description, HTML
    tide::Text managepicaddress;      // "picaddress": banner picture
    tide::Text managepname;           // "pname": name shown as title
    tide::Text manageprovince;        // "province"
    tide::Text manageptype;           // "ptype": update-type letter and more ("Y0", "K0", ...)
    tide::Text managerelease;         // "release"
    tide::Text managereleasedate;     // "releasedate": "yyyy-MM-dd HH:mm:ss", second sort key
    tide::Text managesequencing;      // "sequencing": first sort key
    tide::Text managesmallpicaddress; // "smallpicaddress"
    tide::Text managestateflag;       // "stateflag"
    tide::Text managesubname;         // "subname"
    tide::Text managepackagename;     // "packagename"

    bool operator==(const ManageDatasPort &) const = default;
};
