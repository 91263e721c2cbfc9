#pragma once
// What a paging carousel (CardPagerView) asks of the one who fills it.
//
// The carousel owns the views it is given: it parents them, keeps the ones
// that scroll out for reuse, and deletes those it drops (at a reload, or an
// offered view that the data source did not hand back). Keep QPointers, not
// plain pointers, to views handed over.
class CardPagerView;
class QWidget;

class CardPagerViewDataSource
{
public:
    virtual ~CardPagerViewDataSource() = default;

    // The number of items.
    virtual int numberOfItemsInCardPagerView(CardPagerView *cardPagerView) = 0;
    // The view that shows the item at viewForItemAtIndex. reusingView is a
    // view that scrolled out earlier, offered for reuse (or none): returning
    // it after updating it is allowed, and so is returning none (an empty
    // view then stands in).
    virtual QWidget *cardPagerView(CardPagerView *cardPagerView, int viewForItemAtIndex, QWidget *reusingView) = 0;
};
