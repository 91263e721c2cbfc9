#pragma once
// The live matching of the search page: the local records that contain the
// typed text, visited pages first, then hot words (lowest hot level first),
// then listed sites (highest hot level first). Letters of the Latin alphabet
// match in either case; duplicates are kept.
#include "platform/Text.h"
#include "store/HistoryWebDatas.h"
#include "store/NavhotwordDatas.h"
#include "store/WebSiteListDatas.h"

#include <QList>
#include <variant>

// One suggestion: a visited page, a hot word or a site of the site list.
using MatchObject = std::variant<HistoryWebDatas, NavhotwordDatas, WebSiteListDatas>;

class MatchingWebSite
{
public:
    // A new list, empty when nothing matches (never missing).
    static QList<MatchObject> getMatchObjectsWithInputString(const tide::Text &inputString);

    // What a suggestion opens: its address.
    static tide::Text matchAddress(const MatchObject &match);
    // What a suggestion shows, and puts into the search field when chosen:
    // its title (the word of a hot word), or its address when it has no
    // title; "" when it has neither, never "(null)".
    static QString matchTitle(const MatchObject &match);
};
