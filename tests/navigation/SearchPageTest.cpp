// The search page: its engine list and engine choice, the hot-word rows, the
// search, typing with suggestions, the hot-word and suggestion taps and the
// scan results, with their counted events.
#include "LoopbackHttpServer.h"
#include "SearchTestSupport.h"

#include "common/NSStringAddition.h"
#include "navigation/BrowserViewController.h"
#include "navigation/CustomWebView.h"
#include "navigation/HotAndHistoryVC.h"
#include "navigation/HotWordButton.h"
#include "navigation/MatchCell.h"
#include "navigation/SearchTableView.h"
#include "platform/Settings.h"
#include "platform/scenario/ScenarioRunner.h"
#include "platform/services/DeviceInfo.h"
#include "platform/services/Pasteboard.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/View.h"
#include "store/BVDataUsageDB.h"
#include "store/WebSiteListDatas.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <limits>

using searchtest::NavTest;

namespace {

// Gives every helper and test below the one database reached through sharedBVDataUsageDB(), so
// inserts made in SetUp are what the page later queries.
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

// A missing list is treated as empty, and each name is passed through formatObject, so an engine
// without a name still adds an entry.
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

// A finger's tap at the middle of the widget, through the window.
void tapThrough(QWidget *window, QWidget *widget)
{
    // The widget's origin is mapped into window coordinates and the tap lands on the centre of its
    // rectangle. The tap therefore goes through the window's own hit-testing, as a finger's would,
    // and does not go straight to the widget.
    tide::ScenarioRunner::tapAt(window, QRectF(widget->mapTo(window, QPoint()), widget->size()).center());
}

} // namespace

class SearchPageTest : public NavTest
{
protected:
    // Seeds three engines whose types are ta, tb and tc, and four hot words tied to them by type:
    // 天气 to A (level 9), 电影 and 小说 to C (levels 5 and 8) and 新闻 to B (level 3). The tests below
    // rely on these types and levels.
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

    // The page is pushed without animation and settle() is called before it is returned, so its
    // layout is done by the time the test inspects frames.
    HotAndHistoryVC *open(const std::optional<QList<NavhotwordDatas>> &hot, const QList<SearchModesDatas> &engines)
    {
        auto *page = new HotAndHistoryVC;
        page->setHotWordsArray(hot);
        page->setSearchArray(engines);
        nav()->pushViewController(page, false);
        settle();
        return page;
    }
    // Settles first so that pushes and pops have finished. The dynamic_cast yields null when the
    // top controller is of another type, which the tests use to tell whether a browser opened.
    template <class T>
    T *top()
    {
        settle();
        return dynamic_cast<T *>(nav()->topViewController());
    }
};

TEST_F(SearchPageTest, TheEngineListsOfTheTwoOpenings)
{
    // Index 1 is expected to be b, the second engine inserted in SetUp.
    const SearchModesDatas b = db().querySearchModelsTable()->at(1);
    // The list for an engine puts that engine first, then the other stored engines in their stored
    // order, then 百度 and 搜狗. The title-button list puts the two built-in engines before the stored
    // ones.
    EXPECT_EQ(names(HotAndHistoryVC::searchArrayForEngine(b)), QStringList({"B", "A", "C", "百度", "搜狗"}));
    EXPECT_EQ(names(HotAndHistoryVC::searchArrayForTitleButton()), QStringList({"百度", "搜狗", "A", "B", "C"}));
    const QString host = tide::Settings::instance().value("search/baiduHost");
    // The built-in engines' addresses are the hosts read from Settings followed by fixed query
    // paths.
    EXPECT_EQ(HotAndHistoryVC::baiduSearchMode().searchurlData, host + "/s?wd=");
    EXPECT_EQ(HotAndHistoryVC::sogouSearchMode().searchurlData,
              tide::Settings::instance().value("search/sogouHost") + "/web?query=");
}

TEST_F(SearchPageTest, ChoosingAnEngineMovesItUpAndBringsItsHotWords)
{
    HotAndHistoryVC *page = open(db().queryHotwordsTableWith(), HotAndHistoryVC::searchArrayForTitleButton());
    // With hot words present, the engine list's frame is expected to be 336 points high.
    EXPECT_EQ(page->tableViewRect1(), QRectF(0, 0, 320, 336));
    EXPECT_EQ(page->currentSearchButton()->searchTypedata().searchnameData, QStringLiteral("百度"));
    // With 百度 chosen, every hot word is shown, ordered by level from high to low: 9, 8, 5, 3.
    EXPECT_EQ(titles(page->hotWordButtons()), QStringList({"天气", "小说", "电影", "新闻"}));

    page->currentSearchBtnClick();
    EXPECT_TRUE(page->isEngineListShown());
    // Five rows: 百度, 搜狗, A, B and C.
    EXPECT_EQ(page->classificTableView()->numberOfRows(), 5);
    window()->grab().save(searchtest::screenshotPath("search-engines.png"));
    // A tap on the row of C.
    QWidget *rowC = page->classificTableView()->cellForRow(4);
    ASSERT_NE(rowC, nullptr);
    QTest::mousePress(rowC, Qt::LeftButton, {}, QPoint(60, 20));
    QTest::mouseRelease(rowC, Qt::LeftButton, {}, QPoint(60, 20));
    // Lets any queued work from the press and release run before the page's state is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->isEngineListShown());
    // The chosen engine moves to the front while the others keep their relative order.
    EXPECT_EQ(names(page->searchArray()), QStringList({"C", "百度", "搜狗", "A", "B"}));
    EXPECT_EQ(page->currentSearchButton()->searchTypedata().idData, QStringLiteral("c"));
    // Only the words of type tc remain for C, again ordered by level: 小说 (8) before 电影 (5).
    EXPECT_EQ(titles(page->hotWordButtons()), QStringList({"小说", "电影"}));
    // The SearchSort event is keyed by the chosen engine's name and carries its search address.
    EXPECT_EQ(searchtest::events("SearchSort"), QList<QVariantMap>({{{"C", "http://c.example.com/s?q="}}}));

    // After the move the list reads C, 百度, 搜狗, A, B, so row 2 is 搜狗.
    page->classificTableViewDidSelectRow(2); // 搜狗: every hot word again
    EXPECT_EQ(titles(page->hotWordButtons()), QStringList({"天气", "小说", "电影", "新闻"}));
    EXPECT_EQ(names(page->searchArray()).first(), QStringLiteral("搜狗"));
}

TEST_F(SearchPageTest, EnginesWithoutHotWordsStillShowTheFirstEngine)
{
    HotAndHistoryVC *page = open(QList<NavhotwordDatas>(), HotAndHistoryVC::searchArrayForTitleButton());
    // Without hot words the list is as high as its rows: 5 engines × 48 points = 240.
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
    // 25 words are given but only 20 buttons are expected to be made.
    EXPECT_EQ(page.hotWordButtons().size(), 20);

    // One word: centred in the first row.
    page.setHotWordsArray(words({"天气"}));
    ASSERT_EQ(page.hotWordButtons().size(), 1);
    const QRectF one = tide::frame(page.hotWordButtons().first());
    // Rows start at y = 10, and a single word is expected to sit within 1.5 points of the 320-wide
    // page's centre line at 160.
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
    // The long words do not fit three to a row, so the third moves to the next row, 40 points
    // lower: 10 + 40 = 50.
    EXPECT_EQ(ys, QList<qreal>({10, 10, 50}));

    // An empty or missing list leaves the buttons.
    page.setHotWordsArray(QList<NavhotwordDatas>());
    page.setHotWordsArray(std::nullopt);
    // Neither call is expected to replace the three buttons from the last non-empty list.
    EXPECT_EQ(page.hotWordButtons().size(), 3);
}

// Words -> how many share each row; every button's frame follows the rows
// rule: the first word measured in a 20-point box, the next two in a 14-point
// one (all in the 20-point font), each rounded as "%.0f" of width + 2 to r;
// the row is centred on the r's with 10 points between; the buttons are
// w + 2, w + 4 and w + 2 wide; rows 40 points apart from y = 10.
TEST_F(SearchPageTest, HotWordRowsPlaceEachButtonExactly)
{
    struct Case
    {
        QStringList words;
        QList<int> perRow;
    };
    // Each case gives the words and the number of buttons expected in each row, in order; the
    // sizes below are measured, not fixed.
    const Case cases[] = {
        {{"甲", "乙", "丙"}, {3}},
        {{"一个很长很长的热门词", "另一个很长很长的词", "第三个很长的热词"}, {2, 1}},
        {{"天气", "电影"}, {2}},
        {{"新闻"}, {1}},
        {{"甲", "乙", "丙", "丁"}, {3, 1}},
        {{"Wi-Fi", "5G套餐", "流量包", "国际漫游", "话费充值"}, {3, 2}},
    };
    const qreal W = 320;
    for (const Case &c : cases) {
        HotAndHistoryVC page;
        page.setHotWordsArray(words(c.words));
        const QList<HotWordButton *> buttons = page.hotWordButtons();
        ASSERT_EQ(buttons.size(), c.words.size());
        int i = 0;
        for (int row = 0; row < c.perRow.size(); ++row) {
            const int n = c.perRow[row];
            QList<QSizeF> sizes;
            QList<qreal> r;
            for (int k = 0; k < n; ++k) {
                // The box is as wide as a float allows, so a word is never wrapped and its
                // measured width is its full width on one line.
                const QSizeF box(std::numeric_limits<float>::max(), k == 0 ? 20 : 14);
                sizes << NSStringAddition::getSizeWith(c.words[i + k], box, 20);
                // "%.0f" rounds width + 2 to a whole number; a measured width of 37.6, for
                // example, gives 39.6 and then 40.
                r << QString::asprintf("%.0f", sizes[k].width() + 2).toDouble();
            }
            // The row's spread is the rounded widths plus 10 points between neighbours. With r =
            // 40, 30 and 30 it is 120, so x0 = (320 − 120) / 2 = 100.
            const qreal spread = n == 3 ? r[0] + r[1] + r[2] + 20 : n == 2 ? r[0] + r[1] + 10 : r[0];
            const qreal x0 = (W - spread) / 2;
            const qreal y = 10 + 40 * row;
            // Continuing that example, the second button starts at 100 + 40 + 10 = 150 and the
            // third at 100 + 40 + 30 + 20 = 190. The widths use the unrounded measures: w + 2, w +
            // 4 and w + 2.
            const QList<QRectF> expected = {
                QRectF(x0, y, sizes[0].width() + 2, sizes[0].height()),
                n > 1 ? QRectF(x0 + r[0] + 10, y, sizes[1].width() + 4, sizes[1].height()) : QRectF(),
                n > 2 ? QRectF(x0 + r[0] + r[1] + 20, y, sizes[2].width() + 2, sizes[2].height()) : QRectF(),
            };
            for (int k = 0; k < n; ++k) {
                const QRectF got = tide::frame(buttons[i + k]);
                EXPECT_DOUBLE_EQ(got.x(), expected[k].x()) << c.words[i + k].toStdString();
                EXPECT_DOUBLE_EQ(got.width(), expected[k].width()) << c.words[i + k].toStdString();
                EXPECT_DOUBLE_EQ(got.y(), y) << c.words[i + k].toStdString();
                EXPECT_DOUBLE_EQ(got.height(), expected[k].height()) << c.words[i + k].toStdString();
                EXPECT_EQ(buttons[i + k]->title(), c.words[i + k]);
            }
            // i walks through the words row by row, so the next row's buttons start where this
            // row's end.
            i += n;
        }
    }
}

TEST_F(SearchPageTest, HotLevelsAboveSevenAreRed)
{
    // The level is read as a number. "7.5" is above 7 and so red, while "7" is not; an empty
    // level, a non-number and a missing level all stay black.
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
    // With a hot word that carries no data at all, the title is expected to be empty.
    blank.setHotWordData(NavhotwordDatas());
    EXPECT_TRUE(blank.title().isEmpty());
}

TEST_F(SearchPageTest, ASearchOpensTheEngineAddressFollowedByTheText)
{
    HotAndHistoryVC *page = open(db().queryHotwordsTableWith(), HotAndHistoryVC::searchArrayForEngine(engine("b", "B", "tb")));
    // An empty string, a string of blanks and the texts "null" and "(null)" are all expected to
    // leave the page on top and to record no ClickSearch event.
    for (const QString &text : {QString(), QStringLiteral("   "), QStringLiteral("null"), QStringLiteral("(null)")}) {
        page->SearchWithString(text);
        EXPECT_EQ(top<HotAndHistoryVC>(), page) << text.toStdString();
    }
    EXPECT_TRUE(searchtest::events("ClickSearch").isEmpty());

    page->textView()->setText(QStringLiteral("天气 预报"));
    // The return key starts the search. The browser's address is the engine's address followed by
    // the text, with its blank kept as typed.
    page->textFieldShouldReturn();
    auto *browser = top<BrowserViewController>();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->URLStr(), QStringLiteral("http://b.example.com/s?q=天气 预报"));
    // The event records only the engine's address, not the typed text.
    EXPECT_EQ(searchtest::events("ClickSearch"), QList<QVariantMap>({{{"URL", "http://b.example.com/s?q="}}}));
}

TEST_F(SearchPageTest, TypingShowsSuggestionsAndTheSearchButton)
{
    HistoryWebDatas visited;
    visited.titleData = QStringLiteral("Example News");
    visited.urlData = QStringLiteral("http://news.example.com/");
    visited.countData = QStringLiteral("2");
    // The stored visit has a title and an address that both contain "news", so typing "news" is
    // expected to match it.
    ASSERT_TRUE(db().insertDataWithHistorywebsiteData(visited));
    HotAndHistoryVC *page = open(db().queryHotwordsTableWith(), HotAndHistoryVC::searchArrayForTitleButton());
    EXPECT_FALSE(page->isSearch());

    QTest::keyClicks(page->textView(), "news");
    EXPECT_TRUE(page->isSearch());
    // While in search mode, the right-hand button reads 搜索; in its other state, shown further
    // down, it reads 取消.
    EXPECT_EQ(page->backButton()->accessibleName(), QStringLiteral("搜索"));
    ASSERT_TRUE(page->isMatchListShown());
    // The suggestion list is expected to fill the whole 320 × 504 page area.
    EXPECT_EQ(page->matchTVRect(), QRectF(0, 0, 320, 504));
    EXPECT_EQ(page->matchTableView()->numberOfRows(), 1);
    window()->grab().save(searchtest::screenshotPath("search-suggestions.png"));

    // Deleting the text keeps the suggestions and the search button; the
    // search button then does nothing.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(page->textView(), Qt::Key_Backspace);
    // Emptying the field by keys leaves the list shown and the page in search mode, which is why
    // backAction below is expected to change nothing.
    EXPECT_TRUE(page->isMatchListShown());
    EXPECT_TRUE(page->isSearch());
    page->backAction();
    EXPECT_EQ(top<HotAndHistoryVC>(), page);

    // The clear button brings the close button back.
    page->textView()->setText("x");
    // The field's QAction named "clearButton" is triggered directly. This empties the field and,
    // unlike the backspaces above, leaves search mode.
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
    window()->grab().save(searchtest::screenshotPath("search-page.png"));
    // The first button is 天气, the highest-level word.
    HotWordButton *first = page->hotWordButtons().first();
    first->click();
    auto *browser = top<BrowserViewController>();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(browser->browserDatas().has_value());
    // The hot word's address travels to the browser in manageOrdercode, with no managepname set;
    // the ClickHotWord event is keyed by the word.
    EXPECT_EQ(browser->browserDatas()->manageOrdercode, QStringLiteral("http://hot.example.com/1"));
    EXPECT_FALSE(browser->browserDatas()->managepname.has_value());
    EXPECT_EQ(searchtest::events("ClickHotWord"), QList<QVariantMap>({{{"天气", "http://hot.example.com/1"}}}));
}

TEST_F(SearchPageTest, AScannedLinkIsOfferedForOpeningOtherTextForCopying)
{
    HotAndHistoryVC *page = open(db().queryHotwordsTableWith(), HotAndHistoryVC::searchArrayForTitleButton());
    // A scanned text that is a link gives an alert with no title, the link as its message and the
    // buttons 退出 and 打开; button 1 opens the link.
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

    // A scanned text that is not a link offers 复制 first and 退出 second. Button 0 copies the text to
    // the pasteboard and leaves the page on top.
    page->rootViewController(nullptr, QStringLiteral("6901234567892"));
    alert = tide::AlertView::current();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->buttonTitles(), QStringList({"复制", "退出"}));
    alert->pressButton(0);
    EXPECT_EQ(tide::Pasteboard::generalPasteboard().string(), QStringLiteral("6901234567892"));
    EXPECT_EQ(top<HotAndHistoryVC>(), page);
}

// Typed text -> the request the engine's server receives. What would end or
// split the query value is escaped; blanks and Chinese are escaped by the
// browser as before, so ordinary searches keep their visit keys and events.
TEST_F(SearchPageTest, TypedTextReachesTheEngineWhole)
{
    // A local server lets the test read the exact request path that each search produces.
    searchtest::WebServer engineHost;
    SearchModesDatas local = engine("e", "E", "te");
    local.searchurlData = engineHost.url("/s?wd=");
    HotAndHistoryVC *page = open(db().queryHotwordsTableWith(), {local});
    struct Case
    {
        QString typed;
        QByteArray received;
        QString visitKey;
    };
    // #, &, + and % arrive percent-encoded and also appear encoded in the visit key. Blanks and
    // Chinese arrive percent-encoded but stay as typed in the visit key.
    const Case cases[] = {
        {QStringLiteral("C#"), "/s?wd=C%23", QStringLiteral("C%23")},
        {QStringLiteral("a&b"), "/s?wd=a%26b", QStringLiteral("a%26b")},
        {QStringLiteral("1+1"), "/s?wd=1%2B1", QStringLiteral("1%2B1")},
        {QStringLiteral("100%"), "/s?wd=100%25", QStringLiteral("100%25")},
        {QStringLiteral("天气 北京"), "/s?wd=%E5%A4%A9%E6%B0%94%20%E5%8C%97%E4%BA%AC", QStringLiteral("天气 北京")},
    };
    for (const Case &c : cases) {
        page->textView()->setText(c.typed);
        page->textFieldShouldReturn();
        auto *browser = top<BrowserViewController>();
        ASSERT_NE(browser, nullptr) << c.typed.toStdString();
        // The first search starts the web engine.
        tide::test::PageLoads loads(browser, &BrowserViewController::loadEnded);
        EXPECT_TRUE(loads.waitForNext()) << c.typed.toStdString();
        EXPECT_TRUE(searchtest::waitFor([&] { return !engineHost.requestsFor(c.received).isEmpty(); }))
            << c.typed.toStdString();
        // The address shown, the stored visit and the last CXZSSafri event carrying a URL must all
        // equal the engine's address followed by the visit key.
        const QString opened = local.searchurlData.value() + c.visitKey;
        EXPECT_EQ(browser->URLStr(), opened);
        EXPECT_TRUE(db().queryHistoryTableWithHistoryWebURLDatas(opened)->urlData.has_value()) << c.typed.toStdString();
        QStringList openings;
        for (const QVariantMap &e : searchtest::events("CXZSSafri"))
            if (e.contains("URL"))
                openings << e.value("URL").toString();
        EXPECT_EQ(openings.value(openings.size() - 1), opened);
        EXPECT_EQ(searchtest::events("ClickSearch").last(), QVariantMap({{"URL", local.searchurlData.value()}}));
        nav()->popViewController(false);
        settle();
    }
    // One request per case is expected once any favicon requests are left out.
    EXPECT_EQ(engineHost.requests().size() - engineHost.requestsFor("/favicon.ico").size(), 5);
}

// Nothing on the search page reads "(null)": an untitled page or a hot word
// without its word is suggested by its address, and choosing it puts the
// address into the field; an engine without a name is listed without one.
TEST_F(SearchPageTest, NoNullOnThePage)
{
    HistoryWebDatas untitled;
    untitled.urlData = QStringLiteral("http://untitled.example.com/a");
    untitled.countData = QStringLiteral("1");
    ASSERT_TRUE(db().insertDataWithHistorywebsiteData(untitled));
    NavhotwordDatas wordless;
    wordless.idData = QStringLiteral("9");
    wordless.urlData = QStringLiteral("http://untitled.example.com/hot");
    ASSERT_TRUE(db().insertDataWithHotWordsData(wordless));
    SearchModesDatas nameless;
    nameless.idData = QStringLiteral("n");
    nameless.searchurlData = QStringLiteral("http://n.example.com/s?q=");
    // The page gets a stored visit with no title, a hot word with no word and an engine with no
    // name.
    HotAndHistoryVC *page = open(db().queryHotwordsTableWith(), {engine("a", "A", "ta"), nameless});

    QTest::keyClicks(page->textView(), "untitled");
    ASSERT_TRUE(page->isMatchListShown());
    QStringList shown;
    for (int row = 0; row < page->matchTableView()->numberOfRows(); ++row)
        shown << static_cast<MatchCell *>(page->matchTableView()->cellForRow(row))->nameLabel()->text();
    // Both suggestions that have no title or word are expected to be labelled by their addresses,
    // the visit first.
    EXPECT_EQ(shown, QStringList({"http://untitled.example.com/a", "http://untitled.example.com/hot"}));
    page->currentSearchButton()->click();
    ASSERT_TRUE(page->isEngineListShown());
    // Every label in the window, including those of the open engine list, is checked for the text
    // "(null)".
    for (const QLabel *label : window()->findChildren<QLabel *>())
        EXPECT_FALSE(label->text().contains("(null)")) << label->text().toStdString();
    window()->grab().save(searchtest::screenshotPath("search-untitled.png"));
    // A second click on the engine button closes the list again.
    page->currentSearchButton()->click();

    page->matchTableViewDidSelectRow(0);
    // With no title to use, choosing the suggestion puts its address into the field.
    EXPECT_EQ(page->textView()->text(), QStringLiteral("http://untitled.example.com/a"));
    auto *browser = top<BrowserViewController>();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->URLStr(), QStringLiteral("http://untitled.example.com/a"));
}

// A hot word without an address opens a blank browser that counts nothing:
// no visit, no nameless entry among the always-visited sites.
TEST_F(SearchPageTest, AHotWordWithoutAnAddressCountsNoVisit)
{
    QList<NavhotwordDatas> blank = words({"空白", "无址"});
    // One word has an empty address and the other has none at all; both cases are tried.
    blank[0].urlData = QString();
    blank[1].urlData = std::nullopt;
    HotAndHistoryVC *page = open(blank, HotAndHistoryVC::searchArrayForTitleButton());
    for (int i = 0; i < 2; ++i) {
        page->hotWordButtons().at(i)->click();
        auto *browser = top<BrowserViewController>();
        ASSERT_NE(browser, nullptr);
        // The browser opens with an empty URL.
        EXPECT_TRUE(browser->webView()->url().isEmpty());
        nav()->popViewController(false);
        settle();
    }
    EXPECT_EQ(searchtest::events("ClickHotWord").size(), 2);
    EXPECT_TRUE(searchtest::events("CXZSSafri").isEmpty());
    // Both taps are counted as ClickHotWord, but no CXZSSafri event is recorded and no visit is
    // stored.
    EXPECT_TRUE(db().queryHistoryTableWith()->isEmpty());
}

// However long the suggestion list, a finger scrolls it to its end and the
// last row then shows whole above the screen's bottom edge, while the rows'
// pictures are still on their way from a server that does not answer.
TEST_F(SearchPageTest, TheLastSuggestionScrollsWholeIntoViewOnBothScreens)
{
    tide::test::LoopbackHttpServer pictures;
    // A Silent server keeps every picture request open, so the rows are scrolled while their
    // pictures are still loading.
    pictures.answer = tide::test::LoopbackHttpServer::Answer::Silent;
    constexpr int kRows = 80;
    for (int i = 0; i < kRows; ++i) {
        WebSiteListDatas row;
        row.idData = QString::number(i);
        // Titles are padded to three digits, "site 000" to "site 079", so every row matches
        // "site".
        row.titleData = QStringLiteral("site %1").arg(i, 3, 10, QChar('0'));
        row.urlData = QStringLiteral("http://s%1.example.com/").arg(i);
        row.imageData = pictures.url(QStringLiteral("/icon/%1.png").arg(i));
        row.parent_idData = "1";
        row.typeData = "1";
        // Descending hot levels keep the rows in the order made.
        row.hotlevel = QString::number(900 - i);
        ASSERT_TRUE(db().insertDataWithWebsiteListData(row));
    }
    // The scope guard puts the screen size back when the test ends, including when an ASSERT ends
    // it early.
    const bool smallBefore = tide::DeviceInfo::screenSize().height() < 568;
    const auto restore = qScopeGuard([&] { tide::DeviceInfo::setScreenInches(smallBefore ? 3.5 : 4.0); });
    for (const double inches : {4.0, 3.5}) {
        SCOPED_TRACE(inches);
        tide::DeviceInfo::setScreenInches(inches);
        const QSize screen = tide::DeviceInfo::screenSize();
        window()->setFixedSize(screen);
        HotAndHistoryVC *page = open(db().queryHotwordsTableWith(), HotAndHistoryVC::searchArrayForTitleButton());
        QTest::keyClicks(page->textView(), "site");
        ASSERT_TRUE(page->isMatchListShown());
        tide::SearchTableView *list = page->matchTableView();
        ASSERT_EQ(list->numberOfRows(), kRows);
        // The list covers the page below the navigation bar, to the bottom.
        const QRect pageArea(page->view()->mapTo(window(), QPoint()), page->view()->size());
        // The page is expected to reach the screen's bottom edge, and the list to fill all of the
        // page.
        EXPECT_EQ(pageArea.bottom() + 1, screen.height());
        EXPECT_EQ(page->matchTVRect(), QRectF(0, 0, screen.width(), pageArea.height()));

        // Finger strokes up the list (each stops what the last set moving)
        // until it has reached its end, and it comes to rest there.
        for (int stroke = 0; stroke < 100 && list->contentOffset().y() < list->maximumOffset().y(); ++stroke)
            tide::ScenarioRunner::dragAcross(window(), QPointF(160, screen.height() - 40), QPointF(160, 100));
        // The offset is read only once the list has stopped moving, so the check sees where it
        // came to rest.
        ASSERT_TRUE(searchtest::waitFor([&] { return !list->isDragging() && !list->isDecelerating(); }));
        EXPECT_EQ(list->contentOffset().y(), list->maximumOffset().y());

        // The last row lies whole within the page, and its bottom line shows
        // on the screen's last row of points.
        QWidget *last = list->cellForRow(kRows - 1);
        ASSERT_TRUE(last);
        const QRect shown(last->mapTo(window(), QPoint()), last->size());
        EXPECT_TRUE(pageArea.contains(shown))
            << shown.y() << "+" << shown.height() << " in " << pageArea.y() << "+" << pageArea.height();
        // The last row is expected to end exactly on the screen's last row of points.
        EXPECT_EQ(shown.bottom() + 1, screen.height());
        const QImage image = tide::test::grabWidget(window());
        const qreal dpr = image.devicePixelRatio();
        // Points are scaled to pixels by the device pixel ratio. The last pixel row at x = 300
        // should be the row's #e0e0e0 bottom line, and the pixel two points higher should be
        // white.
        EXPECT_EQ(image.pixelColor(int(300 * dpr), int(screen.height() * dpr) - 1), QColor("#e0e0e0"));
        EXPECT_EQ(image.pixelColor(int(300 * dpr), int((screen.height() - 2) * dpr)), QColor(Qt::white));
        window()->grab().save(
            searchtest::screenshotPath(QStringLiteral("search-suggestions-end-%1in.png").arg(inches)));
        // The pictures must have been requested, even though none of them arrived.
        EXPECT_TRUE(pictures.connections > 0) << "the rows' pictures were asked for";

        nav()->popViewController(false);
        settle();
    }
}

// An engine list with more engines than its frame holds scrolls under the
// finger to its last engine, which then shows whole and is chosen by a tap:
// with hot words (the list 336 points high) and without (as high as its
// rows, held within the page), on both screens.
TEST_F(SearchPageTest, TheLastOfManyEnginesScrollsIntoViewAndIsChosenOnBothScreens)
{
    // Nine more engines make 3 + 9 stored ones, plus 百度 and 搜狗: 14 in all.
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(db().insertDataWithSearchModelData(
            engine(QStringLiteral("e%1").arg(i), QStringLiteral("E%1").arg(i), QStringLiteral("te%1").arg(i))));
    const int engines = int(HotAndHistoryVC::searchArrayForTitleButton().size());
    ASSERT_EQ(engines, 14);
    const bool smallBefore = tide::DeviceInfo::screenSize().height() < 568;
    const auto restore = qScopeGuard([&] { tide::DeviceInfo::setScreenInches(smallBefore ? 3.5 : 4.0); });
    for (const double inches : {4.0, 3.5}) {
        for (const bool withHotWords : {true, false}) {
            SCOPED_TRACE(testing::Message() << inches << (withHotWords ? " with hot words" : " without"));
            tide::DeviceInfo::setScreenInches(inches);
            const QSize screen = tide::DeviceInfo::screenSize();
            window()->setFixedSize(screen);
            HotAndHistoryVC *page = open(withHotWords ? db().queryHotwordsTableWith() : QList<NavhotwordDatas>(),
                                         HotAndHistoryVC::searchArrayForTitleButton());
            // The tap goes through the window, so the engine button is hit as a finger would hit
            // it.
            tapThrough(window(), page->currentSearchButton());
            ASSERT_TRUE(page->isEngineListShown());
            tide::SearchTableView *list = page->classificTableView();
            const QRect pageArea(page->view()->mapTo(window(), QPoint()), page->view()->size());
            const QRect listArea(list->mapTo(window(), QPoint()), list->size());
            EXPECT_TRUE(pageArea.contains(listArea));
            // Without hot words, 14 rows of 48 points make 672 points, taller than the page on
            // either screen. The list is therefore expected to be exactly as high as the page.
            EXPECT_EQ(listArea.height(), withHotWords ? 336 : pageArea.height());

            // Each stroke runs from 20 points above the list's bottom to 20 points below its top,
            // with at most 20 strokes.
            for (int stroke = 0; stroke < 20 && list->contentOffset().y() < list->maximumOffset().y(); ++stroke)
                tide::ScenarioRunner::dragAcross(window(), listArea.bottomLeft() + QPointF(160, -20),
                                                 listArea.topLeft() + QPointF(160, 20));
            ASSERT_TRUE(searchtest::waitFor([&] { return !list->isDragging() && !list->isDecelerating(); }));
            EXPECT_EQ(list->contentOffset().y(), list->maximumOffset().y());
            QWidget *last = list->cellForRow(engines - 1);
            ASSERT_TRUE(last);
            const QRect shown(last->mapTo(window(), QPoint()), last->size());
            EXPECT_TRUE(listArea.contains(shown)) << shown.y() << " in " << listArea.y() << "+" << listArea.height();

            // The last row is e8, the last engine stored, because stored engines follow 百度 and 搜狗
            // in this list. Tapping it is expected to close the list and make e8 the current
            // engine.
            tapThrough(window(), last);
            EXPECT_FALSE(page->isEngineListShown());
            EXPECT_EQ(page->currentSearchButton()->searchTypedata().idData, QStringLiteral("e8"));
            nav()->popViewController(false);
            settle();
        }
    }
}
