#pragma once
// One package item of the package-balance reply (a row of myFlowsTable), and
// the arithmetic that sums package items into the totals the usage screens,
// the reminders and the navigation ring show.
#include "platform/Text.h"

#include <QList>
#include <QString>
#include <optional>

class UserFlowUsageDatas
{
public:
    tide::Text typeData;      // "type": kind code ("7" standard tariff, "9" targeted, "10"/"11" roaming)
    tide::Text scopeData;     // "scope": "1" province, "2" country, "3" night; a group name in summary items
    tide::Text idData;        // "id"
    tide::Text nameData;      // "name"
    tide::Text allUseData;    // "alluse": total amount
    tide::Text hasUseData;    // "hasuse": amount used
    tide::Text remainUseData; // "remainuse": amount left
    tide::Text unitData;      // "unit"
    tide::Text beginTimeData; // "begintime", "yyyy-MM-dd HH:mm:ss"
    tide::Text endTimeData;   // "endtime", "yyyy-MM-dd HH:mm:ss"
    tide::Text remarkData;    // "remark"
    tide::Text enableData;    // "enable": "1" counts towards the totals, "0" disabled

    // Sums the enabled items into one summary item per group of data, in the
    // order 国内流量, 省内流量, 夜猫流量, 定向流量, 港澳台漫游, 国际漫游 (groups
    // with a total above 0 only), and stores the totals and the use beyond
    // the package in the key store ("flowAllUse", "flowHasUse",
    // "beyondFlowlast", "beyondFlownew", "flowNowMonthkey").
    static QList<UserFlowUsageDatas> getMainMealfromMeals(const std::optional<QList<UserFlowUsageDatas>> &meals);

    // From the summary items: the data usable at the present hour (night data
    // does not count before 07:00). Stores "flowNowCanAllUse" and
    // "flowNowCanAllUsePersent"; answers the percentage used, "%.0f", or "0".
    static QString getNowCanUsePercentageForMainMeals(const std::optional<QList<UserFlowUsageDatas>> &mainMeals);

    // The same items for display: those in force first, then the disabled or
    // expired ones, each group in the given order.
    static QList<UserFlowUsageDatas> getSequenceFlowMeals(const std::optional<QList<UserFlowUsageDatas>> &meals);
};
