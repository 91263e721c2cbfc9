#pragma once
// Fixtures for the carousel and banner pager tests: manual time, a shown
// window, a finger that presses, moves and lifts at exact points, and a
// recorder that is data source and delegate of a carousel and writes down
// what it hears.
#include "common/CardPagerView.h"
#include "common/UIPageScrollView.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

namespace tide::test {

// The scheduler in manual time for the life of the object.
struct PagerTime
{
    PagerTime();
    ~PagerTime();
    // Moves time on in steps of at most 16 ms, handling events between.
    static void advance(qint64 ms);
};

// A shown phone-sized window (320 x 568 unless told otherwise).
std::unique_ptr<QWidget> makePhoneWindow(QSize size = QSize(320, 568));

// Handles posted events, deletions included.
void flushEvents();

// One finger on a window, in window coordinates.
class Finger
{
public:
    explicit Finger(QWidget *window)
        : m_window(window)
    {
    }
    void press(QPointF at);
    void moveTo(QPointF at);
    void release();
    void release(QPointF at);
    // Presses, moves 10 points along x (the scroll area then takes the
    // drag), so that later moves shift the content by exactly the distance.
    void grab(QPointF at, qreal towardX = -1);
    QPointF position() const { return m_at; }

private:
    void send(int type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons);
    QWidget *m_window;
    QPointF m_at;
};

// A plain card: a coloured face with a title.
class CardFace : public QWidget
{
public:
    CardFace(const QString &title, const QColor &colour, QWidget *parent = nullptr);
    QString title;
    QColor colour;

protected:
    void paintEvent(QPaintEvent *) override;
};

// Data source and delegate of a carousel that writes down every call.
class PagerRecorder : public QObject, public CardPagerViewDataSource, public CardPagerViewDelegate
{
public:
    int count = 5;
    std::optional<QSizeF> size;     // answered as item size; unset: the default
    QSizeF viewSize{320, 222};      // frame of the views it makes
    bool buttons = false;           // makes buttons instead of cards
    bool buttonInsideCards = false; // puts a button on each card
    int refusedIndex = -1;          // answers no to selection of this index
    bool logScrolls = false;        // writes down cardPagerViewDidScroll too

    QStringList log;
    QStringList made;                   // "view(i,new)" / "view(i,reused)"
    QList<QPointer<QWidget>> offered;   // the reusable views offered, in order
    QList<QPointer<QWidget>> views;     // every view it made, in order
    int buttonClicks = 0;

    int numberOfItemsInCardPagerView(CardPagerView *) override { return count; }
    QWidget *cardPagerView(CardPagerView *, int index, QWidget *reusingView) override;

    QSizeF cardPagerViewItemSize(CardPagerView *p) override
    {
        return size ? *size : CardPagerViewDelegate::cardPagerViewItemSize(p);
    }
    void cardPagerViewDidScroll(CardPagerView *) override
    {
        if (logScrolls)
            log << "didScroll";
    }
    void cardPagerViewCurrentItemIndexDidChange(CardPagerView *p) override
    {
        log << QStringLiteral("indexDidChange(%1)").arg(p->currentItemIndex());
    }
    void cardPagerViewWillBeginDragging(CardPagerView *) override { log << "willBeginDragging"; }
    void cardPagerViewDidEndDragging(CardPagerView *, bool decelerate) override
    {
        log << (decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
    }
    void cardPagerViewWillBeginDecelerating(CardPagerView *) override { log << "willBeginDecelerating"; }
    void cardPagerViewDidEndDecelerating(CardPagerView *) override { log << "didEndDecelerating"; }
    void cardPagerViewDidEndScrollingAnimation(CardPagerView *) override { log << "didEndScrollingAnimation"; }
    bool cardPagerView_shouldSelectItemAtIndex(CardPagerView *, int index) override { return index != refusedIndex; }
    void cardPagerView_didSelectItemAtIndex(CardPagerView *, int index) override
    {
        log << QStringLiteral("didSelect(%1)").arg(index);
    }
    void swipeTo(CardPagerView *, int index, int last, bool dragging) override
    {
        log << QStringLiteral("swipeTo(%1,%2,%3)").arg(index).arg(last).arg(dragging ? "drag" : "still");
    }

    // The entries of the log that start with the prefix.
    QStringList only(const QString &prefix) const { return log.filter(QRegularExpression("^" + prefix)); }
};

} // namespace tide::test
