#pragma once
// What the banner pager (UIPageScrollView) tells the one who shows it.
class UIPageScrollView;

class UIPageScrollViewDelegate
{
public:
    virtual ~UIPageScrollViewDelegate() = default;

    // The user tapped the banner at respondToTapForCurrentPage, a valid
    // index of the pager's data array. The automatic turning has stopped.
    virtual void PageScrollView(UIPageScrollView *pageScrollView, int respondToTapForCurrentPage) = 0;
};
