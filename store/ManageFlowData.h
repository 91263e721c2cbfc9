#pragma once
// One orderable data package of the catalogue (a row of flowProductTable).
// Each field is filled from the catalogue reply's key named beside it and
// stored in the column of that name.
#include "platform/Text.h"

class ManageFlowData
{
public:
    tide::Text manageCode;        // "code": the product code the order request sends
    tide::Text manageEfftime;     // "efftime": in effect from, as the portal writes it
    tide::Text manageExptime;     // "exptime": ends at, as the portal writes it
    tide::Text manageFlag;        // "flag"
    tide::Text manageGamount;     // "gamount": data amount in MB
    tide::Text manageImage;       // "image": picture address
    tide::Text manageIs4g;        // "is4g"
    tide::Text manageName;        // "name": shown on the order page
    tide::Text manageNote;        // "note": description, HTML
    tide::Text managePrice;       // "price": yuan
    tide::Text manageType;        // "type": product type code ("9" directed data)
    tide::Text manageHotlevel;    // "hotlevel": "1" popular
    tide::Text manageScope;       // "scope": "1" province, "2" country, "3" night
    tide::Text manageTypeName;    // "typename"
    tide::Text manageSequence;    // "sequence"
    tide::Text managePeriod;      // "period": validity period text
    tide::Text manageReleaseDate; // "releasedate": the newest of a reply is the catalogue's stamp
    tide::Text managegroupid;     // "groupid": one section of the packages tab
    tide::Text managegroupname;   // "groupname": the section's header
    tide::Text managerepeated;    // "repeated"
};
