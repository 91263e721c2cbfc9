// The always-visited cell: what it shows, the long press into edit mode,
// the rocking and the delete button.
#include "NavTestSupport.h"

#include "navigation/AlwaysVisitedCellItem.h"
#include "navigation/LongPressControl.h"
#include "navigation/LongPressGestureRecognizer.h"
#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

#include <QTest>

using namespace navtest;

namespace {

// Each delegate callback is recorded as text so a test can compare the whole sequence: "edit" for
// the long press, and "delete:" followed by the cell's address for the delete button. The delete
// entry dereferences urlData, so it assumes the cell was given a site with an address.
struct CellLog : AlwaysVisitedCellItemDelegate
{
    QStringList log;
    void PanGesttureHappen(tide::LongPressGestureRecognizer *) override { log << "edit"; }
    void shanchuBtnClickDelegate(AlwaysVisitedCellItem *cell) override { log << "delete:" + *cell->myHistoryWebData()->urlData; }
};

// The press lands at the centre of the widget's own rect, so it hits that widget and not a
// neighbour; release below uses the same point.
void press(QWidget *w)
{
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}
void release(QWidget *w)
{
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

class AlwaysVisitedCell : public NavTest
{
protected:
    // LongPressControl is one shared register for the whole process, so the cell's mark is removed
    // after every test; a mark left behind would make gestureRecognizerShouldBegin refuse in the
    // next test.
    void TearDown() override
    {
        LongPressControl::shareInfo().removeLongPressAction(AlwaysVisitedCellItem::kLongPressMark);
        NavTest::TearDown();
    }
};

} // namespace

TEST_F(AlwaysVisitedCell, LaysOutAndCentresTheCount)
{
    AlwaysVisitedCellItem cell(QRectF(0, 0, 76.5, 118), window.get());
    // The animation view is inset by 0.5 on every side: 76.5 - 1 = 75.5 wide and 118 - 1 = 117
    // high.
    EXPECT_EQ(tide::frame(cell.animationVIew()), QRectF(0.5, 0.5, 75.5, 117));
    // The 55-wide picture is centred across the cell: (76.5 - 55) / 2 = 10.75.
    EXPECT_EQ(tide::frame(cell.TuPianImgView()), QRectF(10.75, 18, 55, 55));
    EXPECT_EQ(tide::frame(cell.shanchuBtn()), QRectF(62, 0, 13.5, 13.5));
    EXPECT_TRUE(cell.shanchuBtn()->isHidden());

    HistoryWebDatas site = visit("http://www.example.cn/", "示例", "1234");
    cell.setMyHistoryWebData(site);
    EXPECT_EQ(cell.WebName()->text(), "示例");
    EXPECT_EQ(cell.visitedNum()->text(), "1234");
    const QRectF eye = tide::frame(cell.eyesImgView());
    const QRectF count = tide::frame(cell.visitedNum());
    EXPECT_DOUBLE_EQ(count.x(), eye.x() + 14);
    // The eye and count together are centred on 38.25, half of the 76.5 width, with the count
    // starting 14 to the right of the eye.
    EXPECT_NEAR((eye.x() + count.right()) / 2, 38.25, 1e-9); // centred on 38.25
    EXPECT_GT(count.width(), 5);
    EXPECT_FALSE(cell.TuPianImgView()->image().isNull()); // the default picture

    // A null count is shown as "0", and a title of only spaces is shown as an empty name.
    site.countData = std::nullopt;
    site.titleData = QStringLiteral("  ");
    cell.setMyHistoryWebData(site);
    EXPECT_EQ(cell.visitedNum()->text(), "0");
    EXPECT_EQ(cell.WebName()->text(), QString());
}

TEST_F(AlwaysVisitedCell, PartsFollowASizeGivenLater)
{
    // Made before the list knew its width, then sized by the list.
    AlwaysVisitedCellItem cell(QRectF(0, 0, 0, 0), window.get());
    // The cell is built at zero size and only sized afterwards; the parts must end up with the
    // same frames as a cell built at full size.
    tide::setFrame(&cell, QRectF(0, 0, 76.5, 118));
    cell.show();
    EXPECT_EQ(tide::frame(cell.animationVIew()), QRectF(0.5, 0.5, 75.5, 117));
    EXPECT_EQ(tide::frame(cell.TuPianImgView()), QRectF(10.75, 18, 55, 55));
    EXPECT_EQ(tide::frame(cell.shanchuBtn()), QRectF(62, 0, 13.5, 13.5));
}

TEST_F(AlwaysVisitedCell, LongPressOnAVisitedSiteRocksAndDeletes)
{
    AlwaysVisitedCellItem cell(QRectF(0, 0, 76.5, 118), window.get());
    cell.show();
    CellLog log;
    cell.setDelegate(&log);
    cell.setMyHistoryWebData(visit("http://www.example.cn/", "示例", "3"));

    press(cell.TuPianImgView());
    // The long press must not fire after 400 ms but must have fired by 550 ms, so its threshold
    // lies in between.
    advance(400);
    EXPECT_FALSE(cell.editing());
    advance(150);
    EXPECT_TRUE(cell.editing());
    EXPECT_EQ(log.log, QStringList({"edit"}));
    // While the finger is held the register carries mark 1; releasing takes it out again, even
    // though edit mode stays on.
    EXPECT_TRUE(LongPressControl::shareInfo().isExistLongPressAction(1));
    release(cell.TuPianImgView());
    EXPECT_FALSE(LongPressControl::shareInfo().isExistLongPressAction(1));

    EXPECT_TRUE(cell.shanchuBtn()->isVisible());
    // A non-zero rotation is the rocking of edit mode.
    EXPECT_NE(cell.rotation(), 0);

    // Tapping the delete button ends edit mode, hides the button and reports the site's address;
    // the rotation is back at 0 within 300 ms.
    tap(cell.shanchuBtn());
    EXPECT_FALSE(cell.editing());
    EXPECT_TRUE(cell.shanchuBtn()->isHidden());
    EXPECT_EQ(log.log, QStringList({"edit", "delete:http://www.example.cn/"}));
    advance(300);
    EXPECT_EQ(cell.rotation(), 0);
}

TEST_F(AlwaysVisitedCell, FillerSiteCannotBeEdited)
{
    AlwaysVisitedCellItem cell(QRectF(0, 0, 76.5, 118), window.get());
    cell.show();
    CellLog log;
    cell.setDelegate(&log);
    HistoryWebDatas filler = visit("http://filler.example.cn/", "填充", "0");
    // Without a date the site counts as filler: a 600 ms press on it starts no edit mode and calls
    // no delegate.
    filler.dateData = std::nullopt;
    cell.setMyHistoryWebData(filler);
    press(cell.WebName());
    advance(600);
    release(cell.WebName());
    EXPECT_FALSE(cell.editing());
    EXPECT_TRUE(cell.shanchuBtn()->isHidden());
    EXPECT_TRUE(log.log.isEmpty());
}

TEST_F(AlwaysVisitedCell, OneLongPressAtATime)
{
    AlwaysVisitedCellItem first(QRectF(0, 0, 76.5, 118), window.get());
    AlwaysVisitedCellItem second(QRectF(80, 0, 76.5, 118), window.get());
    first.setMyHistoryWebData(visit("http://a.example.cn/", "A", "2"));
    second.setMyHistoryWebData(visit("http://b.example.cn/", "B", "1"));
    // A second finger's press may not begin while the first is held.
    EXPECT_TRUE(first.gestureRecognizerShouldBegin(first.longPressGes()));
    // The first cell's accepted begin left mark 1 in the register, so the second cell's own
    // recognizer is refused until that mark is removed below.
    EXPECT_FALSE(second.gestureRecognizerShouldBegin(second.longPressGes()));
    EXPECT_FALSE(second.gestureRecognizerShouldBegin(first.longPressGes())); // not its own
    LongPressControl::shareInfo().removeLongPressAction(1);
    EXPECT_TRUE(second.gestureRecognizerShouldBegin(second.longPressGes()));
}

TEST_F(AlwaysVisitedCell, RocksUntilEditModeEndsThenSwingsBack)
{
    AlwaysVisitedCellItem cell(QRectF(0, 0, 76.5, 118), window.get());
    cell.setEditing(true);
    // Edit mode puts the cell at -0.1 at once, before any time passes.
    EXPECT_DOUBLE_EQ(cell.rotation(), -0.1);
    // Between -0.1 and +0.1 radian, 0.12 s each way, without end.
    for (int swing = 0; swing < 4; ++swing) {
        // Each 128 ms step should land near the opposite peak, starting at +0.1; the 0.03 slack
        // absorbs the step being a little longer than one swing.
        advance(128);
        EXPECT_NEAR(cell.rotation(), swing % 2 ? -0.1 : 0.1, 0.03) << swing;
    }
    advance(30);
    const qreal from = cell.rotation();
    cell.setEditing(false);
    advance(125);
    // After edit mode ends, the cell swings back from where it was: halfway there after 125 ms,
    // exactly 0 after 275 ms, with no animation left running.
    EXPECT_NEAR(cell.rotation(), from / 2, 0.02);
    advance(150);
    EXPECT_EQ(cell.rotation(), 0);
    EXPECT_EQ(tide::Animation::runningCount(), 0);
}

// A cell that goes, or is reused for another site, while its press is held
// lets the register go: a long press can begin again afterwards.
TEST_F(AlwaysVisitedCell, APressOnACellThatGoesOrIsReusedLetsTheRegisterGo)
{
    AlwaysVisitedCellItem other(QRectF(80, 0, 76.5, 118), window.get());
    other.show();
    other.setMyHistoryWebData(visit("http://b.example.cn/", "B", "1"));

    // Made on the heap so it can be deleted while its press is still held.
    auto *doomed = new AlwaysVisitedCellItem(QRectF(0, 0, 76.5, 118), window.get());
    doomed->show();
    doomed->setMyHistoryWebData(visit("http://a.example.cn/", "A", "2"));
    press(doomed->TuPianImgView());
    advance(600);
    ASSERT_TRUE(doomed->editing());
    EXPECT_TRUE(LongPressControl::shareInfo().isExistLongPressAction(1));
    delete doomed; // the page rebuilt its list under the finger
    // Destroying the cell takes its mark out of the register.
    EXPECT_FALSE(LongPressControl::shareInfo().isExistLongPressAction(1));
    // The release goes to the window because the pressed cell no longer exists.
    release(window.get());

    press(other.TuPianImgView());
    advance(600);
    EXPECT_TRUE(other.editing());
    // Reused while the press is held: the press ends with the old site.
    other.prepareForReuse();
    // prepareForReuse cancels the recognizer and drops the mark, and the later release must not
    // put it back.
    EXPECT_FALSE(LongPressControl::shareInfo().isExistLongPressAction(1));
    EXPECT_EQ(other.longPressGes()->state(), tide::LongPressGestureRecognizer::Cancelled);
    release(other.TuPianImgView());
    EXPECT_FALSE(LongPressControl::shareInfo().isExistLongPressAction(1));
    // Edit mode is turned off first, so that editing() below can only be true because of the new
    // press.
    other.setEditing(false);
    press(other.TuPianImgView());
    advance(600);
    EXPECT_TRUE(other.editing());
    release(other.TuPianImgView());
}

// A long site name is cut at its end with "…", like the phone's labels.
TEST_F(AlwaysVisitedCell, ALongNameIsCutAtItsEnd)
{
    AlwaysVisitedCellItem cell(QRectF(0, 0, 76.5, 118), window.get());
    cell.show();
    cell.setMyHistoryWebData(visit("http://www.example.cn/", "潮汐助手网上营业厅首页", "3"));
    // displayedText is the name as shortened to fit the label, not the full title.
    const QString shown = cell.WebName()->displayedText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("潮汐"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
    // On screen the name starts at the label's left edge instead of being cut
    // off there: ink in the first columns.
    const QImage picture = tide::test::grabWidget(cell.WebName());
    bool inkAtStart = false;
    // Scans the left eighth of the grabbed label for any pixel darker than grey 128, which shows
    // that text is drawn from the left edge.
    for (int x = 0; x < picture.width() / 8 && !inkAtStart; ++x)
        for (int y = 0; y < picture.height(); ++y)
            inkAtStart = inkAtStart || qGray(picture.pixel(x, y)) < 128;
    EXPECT_TRUE(inkAtStart);

    cell.setMyHistoryWebData(visit("http://www.example.cn/", "新闻", "3"));
    // A name that fits is shown whole, with no "…".
    EXPECT_EQ(cell.WebName()->displayedText(), QStringLiteral("新闻"));
}

TEST(LongPressRegister, RemovesEveryCopyOfAMark)
{
    // Mark 7 is added twice: one remove must clear both copies, and mark 8 must be untouched until
    // it is removed too, which leaves the register empty.
    LongPressControl &control = LongPressControl::shareInfo();
    control.addLongPressAction(7);
    control.addLongPressAction(7);
    control.addLongPressAction(8);
    EXPECT_TRUE(control.isExistLongPressAction(7));
    control.removeLongPressAction(7);
    EXPECT_FALSE(control.isExistLongPressAction(7));
    EXPECT_TRUE(control.isExistLongPressAction(8));
    control.removeLongPressAction(8);
    EXPECT_TRUE(control.arrayLongPressView().isEmpty());
}
