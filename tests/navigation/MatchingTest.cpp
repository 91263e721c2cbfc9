// The live matching of the search page: visited pages, then hot words, then
// listed sites, each in its own order.
#include "NavTestSupport.h"

#include "navigation/MatchingWebSite.h"
#include "store/BVDataUsageDB.h"

using navtest::NavTest;

namespace {

// Every helper below inserts through this one shared store, so the rows from SetUp and from a test
// body end up side by side.
BVDataUsageDB &db()
{
    return BVDataUsageDB::sharedBVDataUsageDB();
}

// Each visited page is stored with a count of "1". A failed insert ends only this void helper,
// because ASSERT_TRUE returns from it, so the test goes on and fails on its expectations.
void history(const QString &title, const QString &url)
{
    HistoryWebDatas row;
    row.titleData = title;
    row.urlData = url;
    row.countData = "1";
    ASSERT_TRUE(db().insertDataWithHistorywebsiteData(row));
}

// Levels are texts. The cases expect a hot word to match on its word, its address or its keyinfo:
// "EXAM" finds 新闻 only through "example;exam", and "hot.com/2" finds 体育 through its address.
void hotWord(const QString &id, const QString &word, const QString &url, const QString &keyinfo, const QString &level)
{
    NavhotwordDatas row;
    row.idData = id;
    row.hotwordData = word;
    row.urlData = url;
    row.keyinfoData = keyinfo;
    row.hotlevelData = level;
    ASSERT_TRUE(db().insertDataWithHotWordsData(row));
}

// The arguments follow the row's own field order, which is not the order of navtest's site helper.
// ExaGroup (type "2") and ExaOther (parent "2") both contain "exa" but appear in no expected
// result.
void site(const QString &id, const QString &title, const QString &url, const QString &parent, const QString &type,
          const QString &level)
{
    WebSiteListDatas row;
    row.idData = id;
    row.titleData = title;
    row.urlData = url;
    row.parent_idData = parent;
    row.typeData = type;
    row.hotlevel = level;
    ASSERT_TRUE(db().insertDataWithWebsiteListData(row));
}

// "H:" visited page, "W:" hot word, "S:" site, each with its title.
QStringList describe(const QList<MatchObject> &matches)
{
    QStringList out;
    for (const MatchObject &m : matches) {
        // Anything that is neither a visited page nor a hot word is labelled a site.
        const char *kind = std::holds_alternative<HistoryWebDatas>(m) ? "H:" : std::holds_alternative<NavhotwordDatas>(m) ? "W:" : "S:";
        out << QString::fromLatin1(kind) + tide::formatObject(MatchingWebSite::matchTitle(m));
    }
    return out;
}

} // namespace

class MatchingTest : public NavTest
{
protected:
    // Worked order for "exa": the hot words 新闻 (level "5", matched by its keyinfo) and Exa ("4")
    // come lowest first, so W:Exa leads. The sites ExaSite ("9") and ExaBig ("10") come highest
    // first as texts, so "9" sorts above "10".
    void SetUp() override
    {
        NavTest::SetUp();
        history("Example News", "http://news.example.com/");
        history("天气预报", "http://tianqi.com/");
        hotWord("1", "新闻", "http://hot.com/1", "example;exam", "5");
        hotWord("2", "体育", "http://hot.com/2", "sport", "3");
        hotWord("3", "Exa", "http://hot.com/3", "", "4");
        site("10", "ExaSite", "http://exa.com/", "1", "1", "9");
        site("11", "ExaBig", "http://exabig.com/", "1", "1", "10");
        site("12", "ExaGroup", "http://exagroup.com/", "0", "2", "99");
        site("13", "ExaOther", "http://exaother.com/", "2", "1", "8");
    }
};

TEST_F(MatchingTest, MatchesInOrderOfKindThenLevel)
{
    struct Case
    {
        QString input;
        QStringList expected;
    };
    const Case cases[] = {
        // Letter case is ignored; hot words lowest level first; sites highest
        // first, levels compared as texts ("9" before "10"); groups and sites
        // of other groups are never suggested.
        {"exa", {"H:Example News", "W:Exa", "W:新闻", "S:ExaSite", "S:ExaBig"}},
        {"EXAM", {"H:Example News", "W:新闻"}},
        {"天气", {"H:天气预报"}},
        {"sport", {"W:体育"}},
        {"hot.com/2", {"W:体育"}},
        {"nowhere", {}},
    };
    // The input is streamed into a failing expectation so the message names the case.
    for (const Case &c : cases)
        EXPECT_EQ(describe(MatchingWebSite::getMatchObjectsWithInputString(c.input)), c.expected) << c.input.toStdString();
}

TEST_F(MatchingTest, APageBothVisitedAndListedIsSuggestedTwice)
{
    // This has the same title and address as listed site 10. Both rows match "exa.com", and
    // neither hides the other.
    history("ExaSite", "http://exa.com/");
    const QStringList found = describe(MatchingWebSite::getMatchObjectsWithInputString("exa.com"));
    EXPECT_EQ(found, QStringList({"H:ExaSite", "S:ExaSite"}));
}
