#pragma once
// What a paging carousel (CardPagerView) tells the one who watches it. Every
// operation is optional: the default bodies do nothing or give the neutral
// answer.
#include <QSizeF>

class CardPagerView;

class CardPagerViewDelegate
{
public:
    virtual ~CardPagerViewDelegate() = default;

    // The size of every item; a zero size lets the carousel measure an item view.
    virtual QSizeF cardPagerViewItemSize(CardPagerView *) { return QSizeF(0, 0); }
    // In every scroll pass.
    virtual void cardPagerViewDidScroll(CardPagerView *) {}
    // The current item index changed.
    virtual void cardPagerViewCurrentItemIndexDidChange(CardPagerView *) {}
    virtual void cardPagerViewWillBeginDragging(CardPagerView *) {}
    virtual void cardPagerViewDidEndDragging(CardPagerView *, bool /*willDecelerate*/) {}
    virtual void cardPagerViewWillBeginDecelerating(CardPagerView *) {}
    virtual void cardPagerViewDidEndDecelerating(CardPagerView *) {}
    // An animated scroll ended.
    virtual void cardPagerViewDidEndScrollingAnimation(CardPagerView *) {}
    // Whether a touch on the item may be taken as a tap on it.
    virtual bool cardPagerView_shouldSelectItemAtIndex(CardPagerView *, int /*index*/) { return true; }
    // A tap selected the item.
    virtual void cardPagerView_didSelectItemAtIndex(CardPagerView *, int /*index*/) {}
    // The item in view became atIndex; atLastIndex is the index reported
    // before; isDragging tells whether the user is dragging at this moment.
    virtual void swipeTo(CardPagerView *, int /*atIndex*/, int /*atLastIndex*/, bool /*isDragging*/) {}
};
