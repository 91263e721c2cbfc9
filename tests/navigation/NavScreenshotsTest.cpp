// Pictures of the navigation page, its edit mode and the card management
// screen under the build folder ("screenshots/nav-page/"), for looking at.
#include "NavPageTestSupport.h"
#include "PictureServer.h"

#include "navigation/AlwaysVisitedCellItem.h"
#include "navigation/CardManagerVC.h"
#include "platform/ui/Animation.h"
#include "platform/ui/View.h"
#include "store/BVDataUsageDB.h"

#include <QDir>
#include <QPainter>

using namespace navtest;

namespace {

// Creates the folder on every call (mkpath also succeeds when it already exists) and returns the
// file's full path in it.
QString shotPath(const QString &name)
{
    const QString dir = tide::test::binaryDir() + "/screenshots/nav-page";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

// Fixture that fills the store with rows whose images are URLs served by its PictureServer, and
// saves grabs of the window.
class NavScreenshots : public NavPageTest
{
protected:
    void storePictureRows()
    {
        const QStringList names = {"新闻", "邮箱", "地图", "视频", "购物", "微博", "音乐", "天气", "游戏", "阅读"};
        QList<HistoryWebDatas> visits;
        // The first four names become visits with counts of 1234 divided by one to four, in
        // integer division: 1234, 617, 411 and 308.
        for (int i = 0; i < 4; ++i) {
            HistoryWebDatas v = visit(QStringLiteral("http://127.0.0.1:9/v%1").arg(i), names[i],
                                      QString::number(1234 / (i + 1)));
            // The icon path is built from i*36 and the name's first character, and pictures.url
            // turns it into an address on the picture server.
            v.imageData = pictures.url(QStringLiteral("/icon/%1/%2.png").arg(i * 36).arg(names[i].left(1)));
            visits << v;
        }
        store(visits);
        QList<WebSiteListDatas> sites;
        // The remaining six names become sites 104 to 109, each with an icon.
        for (int i = 4; i < 10; ++i) {
            WebSiteListDatas s = site(QString::number(100 + i), "1", "1", names[i],
                                      QStringLiteral("http://127.0.0.1:9/s%1").arg(i));
            s.imageData = pictures.url(QStringLiteral("/icon/%1/%2.png").arg(i * 36).arg(names[i].left(1)));
            sites << s;
        }
        // Two more sites, 120 and 121, both named "x" and without pictures.
        for (int i = 0; i < 2; ++i)
            sites << site(QString::number(120 + i), "1", "1", "x", QStringLiteral("http://127.0.0.1:9/x%1").arg(i));
        const QStringList groups = {"新闻", "视频", "购物"};
        const QStringList children = {"新浪", "网易", "腾讯", "凤凰", "优酷", "爱奇艺", "搜狐", "乐视", "淘宝", "京东", "当当", "唯品"};
        // Three groups, 200 to 202, with four children each, taken from children at g*4+c; only
        // the second child (c == 1) gets "1".
        for (int g = 0; g < 3; ++g) {
            const QString id = QString::number(200 + g);
            sites << site(id, "2", "0", groups[g], QString());
            for (int c = 0; c < 4; ++c)
                sites << site(QString::number(300 + 10 * g + c), "3", id, children[g * 4 + c],
                              QStringLiteral("http://127.0.0.1:9/g%1%2").arg(g).arg(c), c == 1 ? "1" : "0");
        }
        store(sites);
        // Entries are stored below for cards 2, 1 and 3 only.
        store(QList<NavCardSortDatas>{card("7", "热门网站", "1"), card("2", "常用工具", "2"), card("1", "热门影视", "3"),
                                      card("3", "免费游戏", "4"), card("8", "热门推荐", "5"), card("4", "精品应用", "6")});
        QList<NavCardModelDatas> entries;
        const QStringList tools = {"天气", "快递", "翻译", "彩票", "违章", "计算", "火车", "航班"};
        for (int i = 0; i < tools.size(); ++i) {
            NavCardModelDatas e = entry("2", "0", tools[i]);
            e.imageurlData = pictures.url(QStringLiteral("/icon/%1/%2.png").arg(20 + i * 40).arg(tools[i].left(1)));
            entries << e;
        }
        const QStringList films = {"海上", "远山", "归途", "星河", "长夜", "风起"};
        for (int i = 0; i < films.size(); ++i) {
            NavCardModelDatas e = entry("1", "0", films[i]);
            e.imageurlData = pictures.url(QStringLiteral("/poster/%1.png").arg(i * 50));
            entries << e;
        }
        const QStringList filmTexts = {"院线热映", "经典老片", "动作", "喜剧", "爱情", "科幻", "纪录片", "动画", "悬疑", "剧集"};
        // Text entries of type "1", followed by one type "2" entry, under card "1".
        for (const QString &t : filmTexts)
            entries << entry("1", "1", t);
        entries << entry("1", "2", "更多");
        const QStringList games = {"消除", "赛车", "棋牌", "跑酷", "三国", "钓鱼", "塔防", "拼图"};
        for (int i = 0; i < games.size(); ++i) {
            NavCardModelDatas e = entry("3", "0", games[i]);
            e.imageurlData = pictures.url(QStringLiteral("/icon/%1/%2.png").arg(300 - i * 30).arg(games[i].left(1)));
            entries << e;
        }
        // Text entries of type "1" and a "更多" entry of type "2" for card "3".
        for (const char *t : {"单机", "网游", "休闲", "益智", "策略", "角色"})
            entries << entry("3", "1", t);
        entries << entry("3", "2", "更多");
        store(entries);
        // Only the promotion is given a banner picture.
        ManageDatasPort promo = promotion("P1", "http://127.0.0.1:9/promo");
        promo.managepicaddress = pictures.url("/banner.png");
        store(QList<ManageDatasPort>{promo});
        QList<SearchModesDatas> engines;
        for (int i = 0; i < 5; ++i) {
            SearchModesDatas e = engine(QString::number(i), QStringLiteral("引擎%1").arg(i), "t");
            // Each engine picks one of five characters by its index, so this loop cannot run past
            // five engines.
            e.acoloriconData = pictures.url(QStringLiteral("/icon/%1/%2.png").arg(i * 70).arg(QStringList({"百", "搜", "必", "有", "图"})[i]));
            engines << e;
        }
        store(engines);
    }

    QImage shoot(QWidget *widget, const QString &name)
    {
        // Waits until the pictures are loaded, so the grab shows the icons and not empty image
        // views.
        PictureServer::waitForPictures();
        const QImage image = tide::test::grabWidget(widget);
        // A failed save is reported without stopping the test, and the image is returned for pixel
        // checks.
        EXPECT_TRUE(image.save(shotPath(name)));
        return image;
    }

    PictureServer pictures;
};

} // namespace

TEST_F(NavScreenshots, PageEditModeAndCardManagement)
{
    // The rows are stored before openPage, so the page's first read already sees them.
    storePictureRows();
    openPage();
    QImage page1 = shoot(window.get(), "page.png");
    // The white of the list fills the space under the search bar.
    EXPECT_EQ(QColor(page1.pixel(160 * 2, 600 * 2 / 2)).lightness() > 200, true);

    // Further down: the search bar has slid away.
    list()->setContentOffset(QPointF(0, 520));
    // 600 ms lets the scroll and the layout it sets off settle before the grab.
    advance(600);
    shoot(window.get(), "page-cards.png");
    // The maximum offset shows the last card.
    list()->setContentOffset(list()->maximumOffset());
    advance(600);
    shoot(window.get(), "page-end.png");
    list()->setContentOffset(QPointF(0, 0));
    advance(600);
    list()->setContentOffset(QPointF(0, 0)); // where the bounce would bring it

    // Two sites rocking, shown mid-swing.
    static_cast<AlwaysVisitedCellItem *>(cell(0, 0))->setEditing(true);
    static_cast<AlwaysVisitedCellItem *>(cell(0, 2))->setEditing(true);
    // 48 ms catches the rocking animation part way through a swing.
    advance(48);
    shoot(window.get(), "edit-mode.png");

    // Hide one card, then the management screen.
    BVDataUsageDB::sharedBVDataUsageDB().updateDataWithNavCardSortingData(
        card("4", "精品应用", "6", QStringLiteral("1")));
    // A null sender opens the card management screen.
    page->orderBtnClick(nullptr);
    // top() waits out the push transition; the test stops here when the screen on top is not a
    // CardManagerVC.
    ASSERT_TRUE(qobject_cast<CardManagerVC *>(top()));
    shoot(window.get(), "card-management.png");
}
