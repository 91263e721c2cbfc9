// The navigation page as a tab opens it and as its lists change: the frames
// it puts on the screen show every most-visited cell whole, its icon and its
// name inside the cell, never a page laid out before it had its size.
#include "NavTestSupport.h"

#include "app/BVNavigationController.h"
#include "common/LineLabel.h"
#include "navigation/AlwaysVisitedCellItem.h"
#include "navigation/WebNavigationViewController.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"

#include <QPointer>

using namespace navtest;

namespace {

// What each painted part of a most-visited cell covered of its cell, as it
// was painted.
class PaintedCellParts : public QObject
{
public:
    PaintedCellParts() { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintedCellParts() override { QCoreApplication::instance()->removeEventFilter(this); }

    struct Part
    {
        QString name; // "icon" or the cell's site name
        QRect inCell; // the part's rectangle in its cell
        QRect cell;   // the cell's own
    };
    QList<Part> parts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
            auto *cell = qobject_cast<AlwaysVisitedCellItem *>(up);
            if (!cell)
                continue;
            const QRect inCell(widget->mapTo(cell, QPoint(0, 0)), widget->size());
            if (widget == cell->TuPianImgView())
                parts << Part{QStringLiteral("icon"), inCell, cell->rect()};
            else if (widget == cell->WebName())
                parts << Part{cell->WebName()->text(), inCell, cell->rect()};
            break;
        }
        return false;
    }
};

// Holds every request: no list download answers until the test says so.
struct HeldRequests
{
    HeldRequests()
    {
        tide::HttpClient::setTransport([this](const tide::HttpRequest &, tide::HttpClient::ResponseBlock,
                                              tide::HttpClient::FailureBlock failed) -> tide::HttpExchange * {
            auto *exchange = new Held(std::move(failed));
            held << exchange;
            return exchange;
        });
    }
    ~HeldRequests()
    {
        tide::HttpClient::setTransport({});
        for (const QPointer<Held> &h : held)
            delete h.data();
    }
    // Every held request fails now, as a portal that is not there.
    void failAll()
    {
        for (const QPointer<Held> &h : std::exchange(held, {})) {
            if (h)
                h->fail();
        }
    }

    class Held : public tide::HttpExchange
    {
    public:
        explicit Held(tide::HttpClient::FailureBlock failed)
            : m_failed(std::move(failed))
        {
        }
        void abort() override { deleteLater(); }
        void fail()
        {
            deleteLater();
            tide::HttpError error;
            error.kind = tide::HttpError::Kind::ConnectionRefused;
            if (m_failed)
                m_failed(error);
        }

    private:
        tide::HttpClient::FailureBlock m_failed;
    };
    QList<QPointer<Held>> held;
};

// Runs the loop until the window has painted at least one frame more.
void nextFrame(QWidget *window, PaintedCellParts &painted)
{
    const qsizetype before = painted.parts.size();
    window->update();
    EXPECT_TRUE(waitFor([&] { return painted.parts.size() > before; })) << "no frame was painted";
    QCoreApplication::processEvents();
}

class NavTabFrames : public NavTest
{
};

} // namespace

TEST_F(NavTabFrames, EveryMostVisitedCellIsWholeInTheFirstFrames)
{
    store(QList<HistoryWebDatas>{visit("http://127.0.0.1:9/news", "新闻", "5"),
                                 visit("http://127.0.0.1:9/mail", "邮箱", "3"),
                                 visit("http://127.0.0.1:9/map", "地图", "1")});
    HeldRequests requests;

    // The shell's way: the navigation stack is the second tab, opened for
    // the first time by choosing it.
    auto *tabs = new tide::TabBarController;
    auto *page = new WebNavigationViewController;
    tabs->setViewControllers({new tide::ViewController, new BVNavigationController(page)});
    tide::setRootViewController(window.get(), tabs);
    QCoreApplication::processEvents();

    PaintedCellParts painted;
    tabs->setSelectedIndex(1);
    ASSERT_TRUE(waitFor([&] { return !painted.parts.isEmpty(); })) << "the tab was never painted";
    QCoreApplication::processEvents();
    ASSERT_FALSE(requests.held.isEmpty()) << "the page asks for its lists as it opens";

    auto check = [&](const QStringList &names) {
        QStringList seen;
        for (const auto &part : std::as_const(painted.parts)) {
            EXPECT_TRUE(part.cell.contains(part.inCell))
                << part.name.toStdString() << " at " << part.inCell.x() << "," << part.inCell.y() << " "
                << part.inCell.width() << "x" << part.inCell.height() << " in a cell of " << part.cell.width() << "x"
                << part.cell.height();
            if (part.name != "icon")
                seen << part.name;
        }
        seen.removeDuplicates();
        std::sort(seen.begin(), seen.end());
        QStringList expected = names;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen, expected) << "every cell's name painted";
    };
    SCOPED_TRACE("the tab's first frame");
    check({"新闻", "邮箱", "地图"});

    // The lists change as the downloads answer: the page is laid out again
    // before the frame that shows it, once the store's read has come.
    store(QList<HistoryWebDatas>{visit("http://127.0.0.1:9/shop", "购物", "9")});
    requests.failAll();
    ASSERT_TRUE(waitFor([&] { return page->alwaysVisitedArray().size() == 4; }));
    painted.parts.clear();
    nextFrame(window.get(), painted);
    SCOPED_TRACE("the first frame after the lists changed");
    check({"购物", "新闻", "邮箱", "地图"});
}
