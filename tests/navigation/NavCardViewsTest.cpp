// The card views of the navigation page, driven as the page drives them.
#include "NavTestSupport.h"

#include "navigation/AlwaysUsedTools.h"
#include "navigation/FilmAndNovelVIewItem.h"
#include "navigation/FreeGamesViewItem.h"
#include "navigation/GamesAndRecommandCell.h"
#include "navigation/HotRecommandViewItem.h"
#include "navigation/PopularSitesItem.h"
#include "platform/ui/View.h"

using namespace navtest;

namespace {

// One recorder for all five delegate interfaces, so taps across several views land in one log.
// Each call appends its kind and the tapped entry's name, title or code. A tap that reaches no
// delegate leaves no trace, and that is what the tests check.
struct Taps : FreeGamesViewItemDelegate,
              FilmAndNovelVIewItemDelegate,
              PopularSitesItemDelegate,
              HotRecommandViewItemDelegate,
              AlwaysUsedToolsDelegate
{
    QStringList log;
    void gameBtnClick(BrowerButton *b) override { log << "game:" + *b->navCardData()->nameData; }
    void respondToBtnClick(BrowerButton *b) override { log << "film:" + *b->navCardData()->nameData; }
    void WebSiteBtnClick(PopularWebSiteButton *b) override { log << "site:" + *b->WebSiteData()->titleData; }
    void HotRecommandBtnClick(RecommendButton *b) override { log << "hot:" + *b->recommandData()->managepcode; }
    void toolBtnCLick(BrowerButton *b) override { log << "tool:" + *b->navCardData()->nameData; }
};

// Builds n entries named prefix0 to prefix(n-1), all with the same mtype and viewtype. In these
// tests viewtype "0" fills pictures, "1" fills texts and "2" is the see-more entry.
QList<NavCardModelDatas> entries(const QString &mtype, const QString &viewtype, int n, const QString &prefix)
{
    QList<NavCardModelDatas> list;
    for (int i = 0; i < n; ++i)
        list << entry(mtype, viewtype, prefix + QString::number(i));
    return list;
}

class NavCardViews : public NavTest
{
};

} // namespace

TEST_F(NavCardViews, GamesShowEightPicturesTheirTextsAndSeeMore)
{
    FreeGamesViewItem games(QRectF(0, 0, 306, 292.5), window.get());
    Taps taps;
    games.setDelegate(&taps);
    // Three text columns give six slots in two rows. Slot 4 is column 1 of row 1, so x = 306 / 3 =
    // 102 and y = 226, one 35-point row below the first.
    games.setWenziColum(3);
    ASSERT_EQ(games.textSlotCount(), 6);
    EXPECT_EQ(tide::frame(games.textSlot(4)), QRectF(102, 226, 102, 35));
    EXPECT_FALSE(games.theMoreBtn()->isEnabled());

    // Texts and see-more given first are still sorted behind the pictures.
    QList<NavCardModelDatas> list = entries("3", "1", 7, "t");
    // Seven texts, the see-more entry, ten pictures and one entry of another viewtype. Only p0 to
    // p7 get picture slots and only t0 to t5 get text slots.
    list << entry("3", "2", "more") << entries("3", "0", 10, "p") << entry("3", "9", "odd");
    games.setGamesSourceArray(list);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(*games.pictureSlot(i)->navCardData()->nameData, QStringLiteral("p%1").arg(i));
    EXPECT_EQ(games.pictureSlot(7)->nameLabel()->text(), "p7");
    EXPECT_EQ(games.textSlot(5)->title(), "t5"); // t6 has no slot
    ASSERT_TRUE(games.theMoreBtn()->isEnabled());
    EXPECT_TRUE(games.theMoreBtn()->isVisibleTo(&games));

    // Four taps give three log entries, because the name label under a picture passes nothing to
    // the delegate.
    tap(games.pictureSlot(2)->ImgBtn());
    tap(games.pictureSlot(2)->nameLabel()); // the name is not a button
    tap(games.textSlot(0));
    tap(games.theMoreBtn());
    EXPECT_EQ(taps.log, QStringList({"game:p2", "game:t0", "game:more"}));

    // A list without see-more takes the bar out of the view; the slots the
    // shorter list leaves are emptied.
    games.setGamesSourceArray(entries("3", "0", 2, "q"));
    EXPECT_FALSE(games.theMoreBtn()->isVisibleTo(&games));
    EXPECT_EQ(*games.pictureSlot(1)->navCardData()->nameData, "q1");
    // Slot 2 carries no data at all, not a leftover p2.
    EXPECT_FALSE(games.pictureSlot(2)->navCardData().has_value());
}

// A longer list, then a shorter one: the view looks exactly as if it had been
// given the shorter one alone, and the slots left over hold nothing a tap
// could open.
TEST_F(NavCardViews, AShorterListLeavesNothingOfTheLongerOne)
{
    Taps taps;
    FreeGamesViewItem games(QRectF(0, 0, 306, 272.5), window.get());
    FreeGamesViewItem freshGames(QRectF(0, 0, 306, 272.5), window.get());
    // Both views get the same delegate, column count and visibility, so any difference in the
    // grabbed images comes from the longer list given first.
    for (FreeGamesViewItem *view : {&games, &freshGames}) {
        view->setDelegate(&taps);
        view->setWenziColum(3);
        view->show();
    }
    games.setGamesSourceArray(entries("3", "0", 8, "p") + entries("3", "1", 6, "t"));
    const QList<NavCardModelDatas> fewer = entries("3", "0", 2, "q") + entries("3", "1", 1, "u");
    games.setGamesSourceArray(fewer);
    freshGames.setGamesSourceArray(fewer);
    EXPECT_EQ(tide::test::grabWidget(&games), tide::test::grabWidget(&freshGames));
    // Picture slots 2 to 7 must be hidden and empty in both the cell and its button. click() is
    // sent even to these hidden buttons, and the final log shows that none of them reached the
    // delegate.
    for (int i = 2; i < 8; ++i) {
        GamesAndRecommandCell *slot = games.pictureSlot(i);
        EXPECT_FALSE(slot->isVisibleTo(&games)) << i;
        EXPECT_FALSE(slot->navCardData() || slot->ImgBtn()->navCardData()) << i;
        EXPECT_TRUE(slot->nameLabel()->text().isEmpty()) << i;
        slot->ImgBtn()->click();
    }
    // Text slots 1 to 5 are checked the same way, while u0 keeps slot 0.
    for (int i = 1; i < 6; ++i) {
        BrowerButton *slot = games.textSlot(i);
        EXPECT_FALSE(slot->isVisibleTo(&games)) << i;
        EXPECT_FALSE(slot->navCardData().has_value()) << i;
        EXPECT_TRUE(slot->title().isEmpty()) << i;
        slot->click();
    }
    tap(games.pictureSlot(1)->ImgBtn());
    EXPECT_EQ(taps.log, QStringList({"game:q1"}));

    FilmAndNovelVIewItem films(QRectF(0, 0, 306, 210), window.get());
    FilmAndNovelVIewItem freshFilms(QRectF(0, 0, 306, 210), window.get());
    films.setDelegate(&taps);
    films.show();
    freshFilms.show();
    films.setFilmAndNovelSourceArray(entries("1", "1", 10, "n"));
    films.setFilmAndNovelSourceArray(entries("1", "1", 3, "m"));
    freshFilms.setFilmAndNovelSourceArray(entries("1", "1", 3, "m"));
    // Pending deferred deletions run before the grab, so widgets dropped by the second list no
    // longer draw into films.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tide::test::grabWidget(&films), tide::test::grabWidget(&freshFilms));
    for (int i = 3; i < 10; ++i) {
        EXPECT_FALSE(films.textSlot(i)->isVisibleTo(&films)) << i;
        EXPECT_FALSE(films.textSlot(i)->navCardData().has_value()) << i;
        films.textSlot(i)->click();
    }

    PopularSitesItem sites(QRectF(0, 0, 306, 40), window.get());
    sites.setDelegate(&taps);
    // The first row is the group, with type "2" and parent "0". Its children have type "1" and
    // parent "10".
    QList<WebSiteListDatas> group = {site("10", "2", "0", "新闻", "")};
    for (int i = 0; i < 3; ++i)
        group << site(QString::number(11 + i), "1", "10", QStringLiteral("站%1").arg(i), "http://s.example.cn");
    sites.setOnePopularSiteItemSourceArray(group);
    // Only the parent and one child remain, so childBtn2 and childBtn3 are emptied and their
    // clicks go nowhere.
    sites.setOnePopularSiteItemSourceArray(group.mid(0, 2));
    EXPECT_EQ(sites.childBtn1()->title(), "站0");
    for (PopularWebSiteButton *child : {sites.childBtn2(), sites.childBtn3()}) {
        EXPECT_FALSE(child->isVisibleTo(&sites));
        EXPECT_FALSE(child->WebSiteData().has_value());
        EXPECT_TRUE(child->title().isEmpty());
        child->click();
    }
    // A full group in the same cell again: every slot back, the parent too.
    sites.setOnePopularSiteItemSourceArray(group);
    EXPECT_TRUE(sites.childBtn3()->isVisibleTo(&sites));
    EXPECT_TRUE(sites.fatherBtn()->isEnabled());
    tap(sites.childBtn3());
    // Across three views only two taps reached the delegate; every click on an emptied slot was
    // dropped.
    EXPECT_EQ(taps.log, QStringList({"game:q1", "site:站2"}));
}

TEST_F(NavCardViews, AppsHaveFourTextColumnsOf76Points)
{
    FreeGamesViewItem apps(QRectF(0, 0, 306, 272.5), window.get());
    // With four columns, text slots are 76 wide at x 0, 76, 152 and 228, in rows at y 191 and 226.
    // Picture slot 5 is column 1 of the second row of 76.5-wide cells, and its 47-point button is
    // centred by (76.5 − 47) / 2 = 14.75. The see-more bar sits at 272.5 − 35 = 237.5.
    apps.setWenziColum(4);
    ASSERT_EQ(apps.textSlotCount(), 8);
    const QList<qreal> xs = {0, 76, 152, 228};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(tide::frame(apps.textSlot(i)), QRectF(xs[i % 4], 191 + 35 * (i / 4), 76, 35)) << i;
    EXPECT_EQ(tide::frame(apps.pictureSlot(5)), QRectF(76.5, 81, 76.5, 80));
    EXPECT_EQ(tide::frame(apps.pictureSlot(5)->ImgBtn()), QRectF(14.75, 14.75, 47, 47));
    EXPECT_EQ(tide::frame(apps.theMoreBtn()), QRectF(0, 237.5, 306, 35));
}

TEST_F(NavCardViews, FilmStripShrinksToTheLatestPictures)
{
    FilmAndNovelVIewItem films(QRectF(0, 0, 306, 230), window.get());
    Taps taps;
    films.setDelegate(&taps);
    // Five posters, twelve texts and a see-more bar, which sits at the bottom: 230 − 35 = 195.
    films.setFilmAndNovelSourceArray(entries("1", "0", 5, "f") + entries("1", "1", 12, "n") +
                                     QList<NavCardModelDatas>{entry("1", "2", "more")});
    EXPECT_EQ(films.posterButtons().size(), 5);
    EXPECT_EQ(films.textSlot(9)->title(), "n9");
    ASSERT_TRUE(films.theMoreBtn());
    EXPECT_EQ(tide::frame(films.theMoreBtn()), QRectF(0, 195, 306, 35));

    films.setFilmAndNovelSourceArray(entries("1", "0", 3, "g"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<BrowerButton *> posters = films.posterButtons();
    ASSERT_EQ(posters.size(), 3);
    // Three posters alone make the strip 3 × 83 = 249 points wide, with poster 2 at x = 2 × 83 =
    // 166 and 80 points wide.
    EXPECT_EQ(films.scrollView()->contentSize(), QSizeF(249, 114.5));
    EXPECT_EQ(tide::frame(posters[2]), QRectF(166, 0, 80, 114.5));
    tap(posters[1]);
    // The texts of the first list are gone with it.
    EXPECT_FALSE(films.textSlot(3)->isVisibleTo(&films));
    // The hidden text slot adds nothing to the log.
    tap(films.textSlot(3));
    EXPECT_EQ(taps.log, QStringList({"film:g1"}));
}

TEST_F(NavCardViews, PopularGroupShowsParentAndThreeSites)
{
    PopularSitesItem item(QRectF(0, 0, 306, 40), window.get());
    Taps taps;
    item.setDelegate(&taps);
    QList<WebSiteListDatas> group = {site("10", "2", "0", "新闻", "")};
    // Five children, the second flagged "1" by the sixth value. Only the first three get buttons,
    // and the flagged one draws its title in red.
    for (int i = 0; i < 5; ++i)
        group << site(QString::number(11 + i), "1", "10", QStringLiteral("站%1").arg(i),
                      QStringLiteral("http://s%1.example.cn").arg(i), i == 1 ? "1" : "0");
    item.setOnePopularSiteItemSourceArray(group);
    EXPECT_EQ(item.fatherBtn()->title(), "新闻");
    EXPECT_EQ(item.childBtn3()->title(), "站2");
    EXPECT_EQ(item.childBtn1()->currentTitleColor(), QColor(Qt::black));
    EXPECT_EQ(item.childBtn2()->currentTitleColor(), QColor(Qt::red));
    // The parent takes the first 76.5-point column, so the third child starts at 3 × 76.5 = 229.5.
    EXPECT_EQ(tide::frame(item.childBtn3()), QRectF(229.5, 0, 76.5, 40));
    // The parent's tap reaches no delegate; only the child's tap is logged.
    tap(item.fatherBtn());
    tap(item.childBtn2());
    EXPECT_EQ(taps.log, QStringList({"site:站1"}));

    // A short group: the parent is disabled, the sites still work.
    PopularSitesItem shortItem(QRectF(0, 0, 306, 40), window.get());
    shortItem.setDelegate(&taps);
    // With the parent and one child, the parent is disabled and the second child has no title.
    shortItem.setOnePopularSiteItemSourceArray(group.mid(0, 2));
    EXPECT_FALSE(shortItem.fatherBtn()->isEnabled());
    EXPECT_EQ(shortItem.childBtn2()->title(), QString());
}

TEST_F(NavCardViews, HotRecommendationShowsTheFirstPromotion)
{
    HotRecommandViewItem hot(QRectF(0, 0, 306, 134), window.get());
    Taps taps;
    hot.setDelegate(&taps);
    // The picture is inset 10 points on each side: 306 − 20 = 286.
    EXPECT_EQ(tide::frame(hot.TuJianTuPianView()), QRectF(10, 0, 286, 116));
    tap(hot.TuJianTuPianView()); // nothing shown yet
    hot.setTuiJianSouceArray(QList<ManageDatasPort>{promotion("A", "http://a.example.cn"),
                                                    promotion("B", "http://b.example.cn")});
    // With two promotions, the picture opens the first one, A.
    tap(hot.TuJianTuPianView());
    EXPECT_EQ(taps.log, QStringList({"hot:A"}));
}

TEST_F(NavCardViews, ToolShowsItsIconAndName)
{
    AlwaysUsedTools tool(QRectF(0, 0, 76.5, 76.5), window.get());
    Taps taps;
    tool.setDelegate(&taps);
    tool.setUsedtoolNavCardData(entry("2", "0", "天气"));
    // The 38-point icon is centred in the 76.5-point cell: (76.5 − 38) / 2 = 19.25.
    EXPECT_EQ(tide::frame(tool.toolBtn()), QRectF(19.25, 10, 38, 38));
    EXPECT_EQ(tool.toolName()->text(), "天气");
    tap(tool.toolBtn());
    EXPECT_EQ(taps.log, QStringList({"tool:天气"}));
}
