// Lists of any length: with 280 promotions stored, the promotion list and
// the banner pager build about a screen's worth of views, and show every
// row, with its text and its picture, as they are scrolled or turned; the
// list paints without waiting for Qt's helper threads, and so does the
// usage tab's gauge as it turns.
#include "HeldThreadPool.h"
#include "LoopStretches.h"
#include "PackagesTestSupport.h"

#include "app/AnimateTabbarView.h"
#include "common/Gauge.h"
#include "common/UIPageScrollView.h"
#include "packages/RecommendActiyTableViewCell.h"
#include "packages/TheMoreRecommandVC.h"
#include "platform/images/Images.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "store/BVDataUsageDB.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtMath>
#include <cmath>
#include <cstdio>

using namespace packagestest;

namespace {

constexpr int kRows = 280;
const QString kName = QStringLiteral("长列表活动%1");
const QString kDates = QStringLiteral("2024年03月01日-2099年12月31日");

// The picture of row n: one colour of its own.
QColor rowColour(int n)
{
    return QColor(n % 256, 40 + 60 * (n / 256), 200);
}

// The rows' pictures on 127.0.0.1: "/row/N.png" a 360 x 100 picture of
// rowColour(N), wider than a row shows it (240 x 100 device pixels), as the
// portal's pictures are. It counts the requests of each address.
class RowPictures : public QObject
{
public:
    RowPictures()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString url(int n) const
    {
        return QStringLiteral("http://127.0.0.1:%1/row/%2.png").arg(m_server.serverPort()).arg(n);
    }
    QHash<QString, int> requests;

private:
    void answer(QTcpSocket *socket)
    {
        m_pending[socket] += socket->readAll();
        if (!m_pending[socket].contains("\r\n\r\n"))
            return;
        const QString line = QString::fromLatin1(m_pending.take(socket).split('\r').first());
        static const QRegularExpression row(QStringLiteral("^GET (/row/(\\d+)\\.png) "));
        const QRegularExpressionMatch m = row.match(line);
        QByteArray body;
        if (m.hasMatch()) {
            ++requests[m.captured(1)];
            QImage image(360, 100, QImage::Format_RGB32);
            image.fill(rowColour(m.captured(2).toInt()));
            QBuffer buffer(&body);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
        socket->write((m.hasMatch() ? "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n" : "HTTP/1.1 404 Not Found\r\n")
                      + QByteArray("Content-Length: ") + QByteArray::number(body.size())
                      + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

// The row a cell shows, by its name; -1 for another promotion.
int rowOf(const RecommendActiyTableViewCell *cell)
{
    static const QRegularExpression number(QStringLiteral("^长列表活动(\\d+)$"));
    const QRegularExpressionMatch m = number.match(cell->labelMessage()->text());
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QColor colourOf(const QPixmap &picture)
{
    const QImage image = picture.toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

class LongLists : public PackagesTest
{
protected:
    // 280 current promotions of type Y0, each with its picture, stored
    // before the packages tab first opens.
    void openWithManyPromotions()
    {
        openPackagesTab([this] {
            BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
            for (int i = 0; i < kRows; ++i) {
                ManageDatasPort p;
                p.managepcode = QStringLiteral("L%1").arg(i, 3, 10, QChar('0'));
                p.managepname = kName.arg(i);
                p.manageptype = QStringLiteral("Y0");
                p.manageOrderway = QStringLiteral("1");
                p.manageOrdercode = QStringLiteral("LONG");
                p.manageBegindate = QStringLiteral("2024年03月01日");
                p.manageEnddate = QStringLiteral("2099年12月31日");
                p.managesequencing = QString::number(i);
                p.managereleasedate = QStringLiteral("2024-03-01 10:00:00");
                p.managepicaddress = pictures.url(i);
                ASSERT_TRUE(db.insertrecommandTableWithmanageData(p));
            }
            watch.reset();
        });
        std::printf("the packages tab's first opening with %d banners: longest stretch between waits %.1f ms\n",
                    int(tab()->SourceArray().size()), watch.longestMs());
    }

    // The promotion rows' views that exist, shown or set aside.
    static int rowViews(TheMoreRecommandVC *page)
    {
        int views = 0;
        for (QWidget *child : tide::subviews(page->tableView()->contentView()))
            views += qobject_cast<RecommendActiyTableViewCell *>(child) ? 1 : 0;
        return views;
    }

    tide::test::LoopStretches watch;
    RowPictures pictures;
};

TEST_F(LongLists, TheListOf280PromotionsShowsEveryRowAndPictureWithAScreenOrTwoOfRows)
{
    openWithManyPromotions();
    const QPixmap placeholder = tide::imageNamed(QStringLiteral("jiazai.png"));

    watch.reset();
    tab()->theMoreBtnClick();
    auto *page = qobject_cast<TheMoreRecommandVC *>(topPage());
    ASSERT_TRUE(page);
    ASSERT_TRUE(runUntil([&] { return requestsOf("getpromotionlist").size() == 2; })); // its refresh answered
    runUntil([] { return false; }, 300);
    const int rows = int(page->rows().size());
    ASSERT_GE(rows, kRows);
    std::printf("精彩推荐 opened with %d rows: longest stretch between waits %.1f ms, %d row views\n", rows,
                watch.longestMs(), rowViews(page));

    // Scrolled down to its end, less than a screen at a time: each stop
    // shows its rows with their names, dates and pictures.
    tide::TableView *table = page->tableView();
    const qreal screen = tide::frame(table).height();
    const int screenOfRows = int(std::ceil(screen / TheMoreRecommandVC::kRowHeight));
    QSet<int> shown;
    int others = 0;
    int mostViews = 0;
    watch.reset();
    for (qreal y = 0;; y = std::min(y + screen * 0.6, table->maximumOffset().y())) {
        table->setContentOffset(QPointF(0, y));
        // The pictures of the rows on the screen come.
        ASSERT_TRUE(runUntil([&] {
            for (RecommendActiyTableViewCell *cell : page->visibleCells()) {
                auto *picture = qobject_cast<tide::ImageView *>(cell->imageViews());
                if (rowOf(cell) >= 0 && (!picture || picture->image().cacheKey() == placeholder.cacheKey()))
                    return false;
            }
            return true;
        })) << "at "
            << y;
        for (RecommendActiyTableViewCell *cell : page->visibleCells()) {
            const int row = rowOf(cell);
            if (row < 0) {
                ++others; // the portal's own promotions
                continue;
            }
            shown.insert(row);
            EXPECT_EQ(cell->labelTimes()->text(), kDates) << row;
            EXPECT_EQ(colourOf(qobject_cast<tide::ImageView *>(cell->imageViews())->image()), rowColour(row)) << row;
        }
        mostViews = std::max(mostViews, rowViews(page));
        if (y >= table->maximumOffset().y())
            break;
    }
    EXPECT_EQ(shown.size(), kRows);
    EXPECT_GT(others, 0);
    // Never more than two screens' worth of rows, however long the list.
    EXPECT_LE(mostViews, 2 * screenOfRows);
    std::printf("精彩推荐 scrolled end to end: at most %d row views at once (%d made), longest stretch between "
                "waits %.1f ms\n",
                mostViews, table->madeCellCount(), watch.longestMs());
}

TEST_F(LongLists, TheBannerPagerOf283BannersBuildsThePicturesAboutTheOneShown)
{
    openWithManyPromotions();
    UIPageScrollView *pager = tab()->pageScrollViews();
    ASSERT_TRUE(pager->dataSouceArray());
    const int banners = int(pager->dataSouceArray()->size());
    ASSERT_GE(banners, kRows);
    EXPECT_EQ(pager->pageControl()->numberOfPages(), banners);
    const QPixmap placeholder = tide::imageNamed(QStringLiteral("BannerBg.png"));
    auto pictureViews = [&] {
        return int(pager->scrollView()->contentView()->findChildren<tide::ImageView *>().size());
    };
    // The banner shown is that of its promotion, with its picture.
    auto showsItsBanner = [&](int page) {
        auto *picture = qobject_cast<tide::ImageView *>(
            tide::viewWithTag(pager->scrollView(), UIPageScrollView::kFirstPictureTag + page));
        const ManageDatasPort *promotion = pager->recordAt<ManageDatasPort>(page);
        if (!picture || !promotion || !picture->isVisible())
            return false;
        const int row =
            QString(promotion->managepcode.value_or("")).startsWith('L') ? promotion->managepcode->mid(1).toInt() : -1;
        if (row < 0)
            return true; // a portal promotion: its picture is not served here
        return picture->image().cacheKey() != placeholder.cacheKey() && colourOf(picture->image()) == rowColour(row);
    };

    // From the first banner, it turns on by itself, one every two seconds.
    pager->pageControl()->setCurrentPage(0);
    pager->turnPage();
    advance(400);
    pager->addTimer();
    int mostViews = pictureViews();
    EXPECT_EQ(pager->builtPages(), QList<int>({0, 1, banners - 1}));
    for (int turn = 1; turn <= 6; ++turn) {
        advance(UIPageScrollView::kTurnIntervalMs + 400);
        const int page = pager->pageControl()->currentPage();
        EXPECT_EQ(page, turn);
        EXPECT_TRUE(runUntil([&] { return showsItsBanner(page); })) << page;
        mostViews = std::max(mostViews, pictureViews());
        pager->addTimer(); // two seconds from now, whatever the wait took
    }
    // From the last banner back to the first, across the pages between.
    pager->pageControl()->setCurrentPage(banners - 2);
    pager->turnPage();
    advance(400);
    pager->addTimer();
    ASSERT_EQ(pager->pageControl()->currentPage(), banners - 2);
    advance(UIPageScrollView::kTurnIntervalMs + 400);
    EXPECT_EQ(pager->pageControl()->currentPage(), banners - 1);
    EXPECT_TRUE(runUntil([&] { return showsItsBanner(banners - 1); }));
    mostViews = std::max(mostViews, pictureViews());
    QList<int> during;
    QObject::connect(pager->scrollView(), &tide::ScrollView::didScroll, [&] { during << pictureViews(); });
    advance(UIPageScrollView::kTurnIntervalMs + 400);
    EXPECT_EQ(pager->pageControl()->currentPage(), 0);
    EXPECT_TRUE(runUntil([&] { return showsItsBanner(0); }));
    ASSERT_FALSE(during.isEmpty());
    mostViews = std::max(mostViews, *std::max_element(during.begin(), during.end()));
    EXPECT_LE(mostViews, 5);
    std::printf("the banner pager of %d banners turned: at most %d picture views at once\n", banners, mostViews);
}

// Qt's painter hands the scaling and turning of pictures to its helper
// threads and waits for them, which on a busy machine held a scroll of this
// list for a quarter of a second. With every one of those threads held busy,
// 精彩推荐 opens and scrolls its 280 rows end to end, each stop painted with
// the rows' pictures squeezed into their places, and the usage tab's gauge
// turns, its needle painted where it points at each step: no paint waited
// for the held threads (the holder gives way only to a test that stands
// still).
TEST_F(LongLists, NoPaintWaitsForQtsHelperThreadsAsTheListScrollsAndTheGaugeTurns)
{
    openWithManyPromotions();
    tide::test::HeldThreadPool held(tide::test::kQuietWaitMs);
    ASSERT_TRUE(held.holdsAll());
    auto painted = [&] {
        window()->repaint();
        held.goOn();
        return tide::test::grabWidget(window());
    };
    auto colourIn = [&](const QImage &image, QWidget *view, const QPointF &at) {
        const QPointF point = QPointF(view->mapTo(window(), QPoint(0, 0))) + at;
        return image.pixelColor((point * image.devicePixelRatio()).toPoint());
    };

    tab()->theMoreBtnClick();
    auto *page = qobject_cast<TheMoreRecommandVC *>(topPage());
    ASSERT_TRUE(page);
    ASSERT_TRUE(runUntil([&] { return requestsOf("getpromotionlist").size() == 2; }));
    settleTransitions();
    tide::TableView *table = page->tableView();
    const qreal screen = tide::frame(table).height();
    QSet<int> rowsSeen;
    for (qreal y = 0;; y = std::min(y + screen * 0.6, table->maximumOffset().y())) {
        table->setContentOffset(QPointF(0, y));
        ASSERT_TRUE(runUntil([&] {
            held.goOn();
            for (RecommendActiyTableViewCell *cell : page->visibleCells()) {
                auto *picture = qobject_cast<tide::ImageView *>(cell->imageViews());
                if (rowOf(cell) >= 0 && (!picture || colourOf(picture->image()) != rowColour(rowOf(cell))))
                    return false;
            }
            return true;
        })) << "at "
            << y;
        const QImage image = painted();
        ASSERT_FALSE(held.gaveWay()) << "a paint at " << y << " waited for Qt's helper threads";
        for (RecommendActiyTableViewCell *cell : page->visibleCells()) {
            const int row = rowOf(cell);
            QWidget *picture = cell->imageViews();
            const QRectF shown = picture->visibleRegion().boundingRect();
            if (row < 0 || shown.height() < picture->height())
                continue;
            rowsSeen.insert(row);
            for (const QPointF at : {QPointF(2, 2), shown.center(), QPointF(118, 48)})
                EXPECT_EQ(colourIn(image, picture, at), rowColour(row)) << row << " at " << testing::PrintToString(at);
        }
        if (y >= table->maximumOffset().y())
            break;
    }
    EXPECT_EQ(rowsSeen.size(), kRows);

    // The usage tab's gauge, turned step by step from its rest to 80 %.
    app->Animatetabbar()->firstBtn()->click();
    settleTransitions();
    Gauge *gauge = nullptr;
    for (Gauge *g : window()->findChildren<Gauge *>())
        gauge = g->isVisibleTo(window()) && !g->visibleRegion().isEmpty() ? g : gauge;
    ASSERT_TRUE(gauge);
    gauge->setGaugeValue(0.8f, true);
    Gauge::Needle *needle = gauge->pointer();
    needle->animation()->pause();
    for (int ms = 0; ms <= 600; ms += 50) {
        needle->animation()->setCurrentTime(ms);
        const QImage image = painted();
        ASSERT_FALSE(held.gaveWay()) << "a paint of the gauge at " << ms << " ms waited for Qt's helper threads";
        // Half-way along the needle, its orange shows over the blue dial.
        const qreal turn = qDegreesToRadians(needle->rotation());
        const QColor blade =
            colourIn(image, needle, needle->position() + 40 * QPointF(std::sin(turn), -std::cos(turn)));
        EXPECT_GT(blade.red(), blade.blue() + 80) << "at " << ms << " ms, " << needle->rotation() << " degrees";
    }
    EXPECT_NEAR(needle->rotation(), -90 + 80 * gauge->angleperValue(), 1e-3);
}
