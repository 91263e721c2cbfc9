#pragma once
// One row of metered traffic: the daily row of dayTable or the row of one
// metering step in hoursTable. Byte counts are decimal texts; a new record has
// every field absent.
#include "platform/Text.h"

class BVDBData
{
public:
    tide::Text dbDataYearMDHours;     // the row key: "yyyy-MM-dd" (dayTable) or "yyyy-MM-dd HH:mm:ss" (hoursTable)
    tide::Text dbDataUse;             // not used
    tide::Text dbDataUseGprsSent;     // gprsSent: cellular bytes sent
    tide::Text dbDataUseGprsReceived; // gprsReceived: cellular bytes received
    tide::Text dbDataUseWifiSent;     // wifiSent: Wi-Fi bytes sent
    tide::Text dbDataUseWifiReceived; // wifiReceived: Wi-Fi bytes received
};
