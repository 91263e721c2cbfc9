#pragma once
// Counted usage events for the usage-analytics kit. Every event carries its
// count under the attribute "__ct__".
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// The names of the counted events and of their attributes.
namespace tide::events {

inline constexpr char GetPush[] = "GetPush";               // a screen handles a pending push payload
inline constexpr char MainFlow[] = "MainFlow";             // the usage tab is about to appear
inline constexpr char MealDetail[] = "MealDetail";         // the package details page is about to appear
inline constexpr char FlowDetail[] = "FlowDetail";         // the package order page is about to appear
inline constexpr char FlowManage[] = "FlowManage";         // the packages tab is about to appear
inline constexpr char ClickFlowBao[] = "ClickFlowBao";     // a package of the packages grid is chosen
inline constexpr char ClikFlowBanner[] = "ClikFlowBanner"; // a banner of the packages tab is tapped
inline constexpr char NowOrder[] = "NowOrder";             // the order button of an order by request
inline constexpr char SureOrder[] = "SureOrder";           // an order confirmed in its alert
inline constexpr char SuccessOrder[] = "SuccessOrder";     // an order request succeeded
inline constexpr char Charge[] = "Charge";                 // the user centre's top-up entry
inline constexpr char NavWeb[] = "NavWeb";                 // the site-navigation tab is about to appear
inline constexpr char NavCard[] = "NavCard";               // a site opened from the navigation page
inline constexpr char SearchSort[] = "SearchSort";         // a search engine chosen
inline constexpr char ClickHotWord[] = "ClickHotWord";     // a hot word tapped on the search page
inline constexpr char ClickSearch[] = "ClickSearch";       // a search started from the search page
inline constexpr char CXZSSafri[] = "CXZSSafri";           // the in-app browser opens or finishes an address

// Attribute keys.
inline constexpr char countAttribute[] = "__ct__";
inline constexpr char jiemian[] = "jiemian";                 // GetPush: the handling screen's class name
inline constexpr char URL[] = "URL";                         // ClickSearch, CXZSSafri: the address
inline constexpr char endLoadUrl[] = "endLoadUrl";           // CXZSSafri: the loaded page's address
inline constexpr char HistoryWebDatas[] = "HistoryWebDatas"; // NavCard from the visit history

} // namespace tide::events

class StatEventDao
{
public:
    // Hands the event to the analytics kit with a copy of the attributes (or
    // none) plus "__ct__" set to the count's text; an "__ct__" among the
    // attributes gives way to the count. The caller's attributes stay as
    // they are.
    static void tallyEvent(const QString &event, const std::optional<QVariantMap> &attributes, const QVariant &number);
};
