// The search page: its engine list and engine choice, the hot-word rows, the
// search, typing with suggestions, the hot-word and suggestion taps and the
// scan results, with their counted events.
#include "NavTestSupport.h"

#include "navigation/BrowserViewController.h"
#include "navigation/HotAndHistoryVC.h"
#include "navigation/HotWordButton.h"
#include "platform/AlertView.h"
#include "platform/Pasteboard.h"
#include "platform/Settings.h"
#include "platform/View.h"
#include "store/BVDataUsageDB.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>

using navtest::NavTest;

namespace {

BVDataUsageDB &db()
{
    return BVDataUsageDB::sharedBVDataUsageDB();
}

SearchModesDatas engine(const QString &id, const QString &name, const QString &type)
{
    SearchModesDatas e;
    e.idData = id;
    e.searchnameData = name;
    e.typeData = type;
    e.searchurlData = QStringLiteral("http://%1.example.com/s?q=").arg(id);
    e.multicolourData = QString();
    return e;
}

void hotWord(const QString &id, const QString &word, const QString &type, const QString &level)
{
    NavhotwordDatas w;
    w.idData = id;
    w.hotwordData = word;
    w.searchtypeData = type;
    w.hotlevelData = level;
    w.urlData = QStringLiteral("http://hot.example.com/%1").arg(id);
    ASSERT_TRUE(db().insertDataWithHotWordsData(w));
}

QStringList names(const std::optional<QList<SearchModesDatas>> &list)
{
    QStringList out;
    for (const SearchModesDatas &e : list.value_or(QList<SearchModesDatas>()))
        out << tide::formatObject(e.searchnameData);
    return out;
}

QStringList titles(const QList<HotWordButton *> &buttons)
{
    QStringList out;
    for (HotWordButton *b : buttons)
        out << b->title();
    return out;
}

QList<NavhotwordDatas> words(const QStringList &texts)
{
    QList<NavhotwordDatas> list;
    for (const QString &t : texts) {
        NavhotwordDatas w;
        w.hotwordData = t;
        w.urlData = "http://w.example.com/" + t;
        list << w;
    }
    return list;
}

} // namespace

class SearchPageTest : public NavTest
{
protected:
    void SetUp() override
    {
        NavTest::SetUp();
        for (const SearchModesDatas &e : {engine("a", "A", "ta"), engine("b", "B", "tb"), engine("c", "C", "tc")})
            ASSERT_TRUE(db().insertDataWithSearchModelData(e));
        hotWord("1", "天气", "ta", "9");
        hotWord("2", "电影", "tc", "5");
        hotWord("3", "小说", "tc", "8");
        hotWord("4", "新闻", "tb", "3");
    }

    HotAndHistoryVC *open(const std::optional<QList<NavhotwordDatas>> &hot, const QList<SearchModesDatas> &engines)
    {
        auto *page = new HotAndHistoryVC;
        page->setHotWordsArray(hot);
        page->setSearchArray(engines);
        nav()->pushViewController(page, false);
        settle();
        return page;
    }
    template <class T>
    T *top()
    {
        settle();
        return dynamic_cast<T *>(nav()->topViewController());
    }
};

TEST_F(SearchPageTest, TheEngineListsOfTheTwoOpenings)
{
    const SearchModesDatas b = db().querySearchModelsTable()->at(1);
    EXPECT_EQ(names(HotAndHistoryVC::searchArrayForEngine(b)), QStringList({"B", "A", "C", "百度", "搜狗"}));
    EXPECT_EQ(names(HotAndHistoryVC::searchArrayForTitleButton()), QStringList({"百度", "搜狗", "A", "B", "C"}));
    const QString host = tide::Settings::instance().value("search/baiduHost");
    EXPECT_EQ(HotAndHistoryVC::baiduSearchMode().searchurlData, host + "/s?wd=");
    EXPECT_EQ(HotAndHistoryVC::sogouSearchMode().searchurlData,
              tide::Settings::instance().value("search/sogouHost") + "/web?query=");
}

TEST_F(SearchPageTest, ChoosingAnEngineMovesItUpAndBringsItsHotWords)
{
    HotAndHistoryVC *page = open(db().queryHotwordsTableWith(), HotAndHistoryVC::searchArrayForTitleButton());
    EXPECT_EQ(page->tableViewRect1(), QRectF(0, 0, 320, 336));
    EXPECT_EQ(page->currentSearchButton()->searchTypedata().searchnameData, QStringLiteral("百度"));
    EXPECT_EQ(titles(page->hotWordButtons()), QStringList({"天气", "小说", "电影", "新闻"}));

    page->currentSearchBtnClick();
    EXPECT_TRUE(page->isEngineListShown());
    EXPECT_EQ(page->classificTableView()->numberOfRows(), 5);
    window()->grab().save(navtest::screenshotPath("search-engines.png"));
    page->classificTableViewDidSelectRow(4); // C
    EXPECT_FALSE(page->isEngineListShown());
    EXPECT_EQ(names(page->searchArray()), QStringList({"C", "百度", "搜狗", "A", "B"}));
    EXPECT_EQ(page->currentSearchButton()->searchTypedata().idData, QStringLiteral("c"));
    EXPECT_EQ(titles(page->hotWordButtons()), QStringList({"小说", "电影"}));
    EXPECT_EQ(navtest::events("SearchSort"), QList<QVariantMap>({{{"C", "http://c.example.com/s?q="}}}));

    page->classificTableViewDidSelectRow(2); // 搜狗: every hot word again
    EXPECT_EQ(titles(page->hotWordButtons()), QStringList({"天气", "小说", "电影", "新闻"}));
    EXPECT_EQ(names(page->searchArray()).first(), QStringLiteral("搜狗"));
}

TEST_F(SearchPageTest, EnginesWithoutHotWordsStillShowTheFirstEngine)
{
    HotAndHistoryVC *page = open(QList<NavhotwordDatas>(), HotAndHistoryVC::searchArrayForTitleButton());
    EXPECT_EQ(page->tableViewRect1(), QRectF(0, 0, 320, 48 * 5));
    EXPECT_EQ(page->currentSearchButton()->searchTypedata().searchnameData, QStringLiteral("百度"));
    EXPECT_TRUE(page->hotWordButtons().isEmpty());
    page->currentSearchButton()->click();
    EXPECT_TRUE(page->isEngineListShown());
}

TEST_F(SearchPageTest, HotWordRows)
{
    HotAndHistoryVC page;
    // At most twenty buttons.
    QStringList many;
    for (int i = 0; i < 25; ++i)
        many << QStringLiteral("词%1").arg(i);
    page.setHotWordsArray(words(many));
    EXPECT_EQ(page.hotWordButtons().size(), 20);

    // One word: centred in the first row.
    page.setHotWordsArray(words({"天气"}));
    ASSERT_EQ(page.hotWordButtons().size(), 1);
    const QRectF one = tide::frame(page.hotWordButtons().first());
    EXPECT_EQ(one.y(), 10);
    EXPECT_NEAR(one.x() + one.width() / 2, 160, 1.5);

    // Three short words share a row; three long ones are split two and one.
    page.setHotWordsArray(words({"甲", "乙", "丙"}));
    QList<qreal> ys;
    for (HotWordButton *b : page.hotWordButtons())
        ys << tide::frame(b).y();
    EXPECT_EQ(ys, QList<qreal>({10, 10, 10}));
    page.setHotWordsArray(words({"一个很长很长的热门词", "另一个很长很长的词", "第三个很长的热词"}));
    ys.clear();
    for (HotWordButton *b : page.hotWordButtons())
        ys << tide::frame(b).y();
    EXPECT_EQ(ys, QList<qreal>({10, 10, 50}));

    // An empty or missing list leaves the buttons.
    page.setHotWordsArray(QList<NavhotwordDatas>());
    page.setHotWordsArray(std::nullopt);
    EXPECT_EQ(page.hotWordButtons().size(), 3);
}

TEST_F(SearchPageTest, HotLevelsAboveSevenAreRed)
{
    const std::pair<tide::Text, QColor> cases[] = {
        {QStringLiteral("8"), Qt::red},   {QStringLiteral("7.5"), Qt::red},  {QStringLiteral("7"), Qt::black},
        {QStringLiteral(""), Qt::black},  {QStringLiteral("hot"), Qt::black}, {std::nullopt, Qt::black},
    };
    for (const auto &[level, colour] : cases) {
        HotWordButton button(QRectF(0, 0, 60, 20));
        NavhotwordDatas w;
        w.hotwordData = QStringLiteral("词");
        w.hotlevelData = level;
        button.setHotWordData(w);
        EXPECT_EQ(button.currentTitleColor(), colour) << tide::formatObject(level).toStdString();
        EXPECT_EQ(button.title(), QStringLiteral("词"));
    }
    HotWordButton blank(QRectF(0, 0, 60, 20));
    blank.setHotWordData(NavhotwordDatas());
    EXPECT_TRUE(blank.title().isEmpty());
}

TEST_F(SearchPageTest, ASearchOpensTheEngineAddressFollowedByTheText)
{
    HotAndHistoryVC *page = open(db().queryHotwordsTableWith(), HotAndHistoryVC::searchArrayForEngine(engine("b", "B", "tb")));
    for (const QString &text : {QString(), QStringLiteral("   "), QStringLiteral("null"), QStringLiteral("(null)")}) {
        page->SearchWithString(text);
        EXPECT_EQ(top<HotAndHistoryVC>(), page) << text.toStdString();
    }
    EXPECT_TRUE(navtest::events("ClickSearch").isEmpty());

    page->textView()->setText(QStringLiteral("天气 预报"));
    page->textFieldShouldReturn();
    auto *browser = top<BrowserViewController>();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->URLStr(), QStringLiteral("http://b.example.com/s?q=天气 预报"));
    EXPECT_EQ(navtest::events("ClickSearch"), QList<QVariantMap>({{{"URL", "http://b.example.com/s?q="}}}));
}

TEST_F(SearchPageTest, TypingShowsSuggestionsAndTheSearchButton)
{
    HistoryWebDatas visited;
    visited.titleData = QStringLiteral("Example News");
    visited.urlData = QStringLiteral("http://news.example.com/");
    visited.countData = QStringLiteral("2");
    ASSERT_TRUE(db().insertDataWithHistorywebsiteData(visited));
    HotAndHistoryVC *page = open(db().queryHotwordsTableWith(), HotAndHistoryVC::searchArrayForTitleButton());
    EXPECT_FALSE(page->isSearch());

    QTest::keyClicks(page->textView(), "news");
    EXPECT_TRUE(page->isSearch());
    EXPECT_EQ(page->backButton()->accessibleName(), QStringLiteral("搜索"));
    ASSERT_TRUE(page->isMatchListShown());
    EXPECT_EQ(page->matchTVRect(), QRectF(0, 0, 320, 568));
    EXPECT_EQ(page->matchTableView()->numberOfRows(), 1);
    window()->grab().save(navtest::screenshotPath("search-suggestions.png"));

    // Deleting the text keeps the suggestions and the search button; the
    // search button then does nothing.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(page->textView(), Qt::Key_Backspace);
    EXPECT_TRUE(page->isMatchListShown());
    EXPECT_TRUE(page->isSearch());
    page->backAction();
    EXPECT_EQ(top<HotAndHistoryVC>(), page);

    // The clear button brings the close button back.
    page->textView()->setText("x");
    page->textView()->findChild<QAction *>("clearButton")->trigger();
    EXPECT_FALSE(page->isSearch());
    EXPECT_TRUE(page->textView()->text().isEmpty());
    EXPECT_EQ(page->backButton()->accessibleName(), QStringLiteral("取消"));

    // Choosing the suggestion fills the field and opens its address.
    page->matchTableViewDidSelectRow(0);
    EXPECT_EQ(page->textView()->text(), QStringLiteral("Example News"));
    EXPECT_FALSE(page->isMatchListShown());
    auto *browser = top<BrowserViewController>();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->URLStr(), QStringLiteral("http://news.example.com/"));
    nav()->popViewController(false);
    settle();
    // With the close button, the right-hand button closes the page.
    page->backAction();
    settle();
    EXPECT_EQ(nav()->viewControllers().size(), 1);
}

TEST_F(SearchPageTest, AHotWordOpensItsAddressAndIsCounted)
{
    HotAndHistoryVC *page = open(db().queryHotwordsTableWith(), HotAndHistoryVC::searchArrayForTitleButton());
    window()->grab().save(navtest::screenshotPath("search-page.png"));
    HotWordButton *first = page->hotWordButtons().first();
    first->click();
    auto *browser = top<BrowserViewController>();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(browser->browserDatas().has_value());
    EXPECT_EQ(browser->browserDatas()->manageOrdercode, QStringLiteral("http://hot.example.com/1"));
    EXPECT_FALSE(browser->browserDatas()->managepname.has_value());
    EXPECT_EQ(navtest::events("ClickHotWord"), QList<QVariantMap>({{{"天气", "http://hot.example.com/1"}}}));
}

TEST_F(SearchPageTest, AScannedLinkIsOfferedForOpeningOtherTextForCopying)
{
    HotAndHistoryVC *page = open(db().queryHotwordsTableWith(), HotAndHistoryVC::searchArrayForTitleButton());
    page->rootViewController(nullptr, QStringLiteral("http://www.example.com/x"));
    tide::AlertView *alert = tide::AlertView::current();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QString());
    EXPECT_EQ(alert->message(), QStringLiteral("http://www.example.com/x"));
    EXPECT_EQ(alert->buttonTitles(), QStringList({"退出", "打开"}));
    alert->pressButton(1);
    auto *browser = top<BrowserViewController>();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->URLStr(), QStringLiteral("http://www.example.com/x"));
    nav()->popViewController(false);
    settle();

    page->rootViewController(nullptr, QStringLiteral("6901234567892"));
    alert = tide::AlertView::current();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->buttonTitles(), QStringList({"复制", "退出"}));
    alert->pressButton(0);
    EXPECT_EQ(tide::Pasteboard::generalPasteboard().string(), QStringLiteral("6901234567892"));
    EXPECT_EQ(top<HotAndHistoryVC>(), page);
}
