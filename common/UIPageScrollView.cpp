/*
 * Implements the banner pager. updateView() replaces any earlier scroll area and indicator with
 * new ones sized to the data array. tilePages() then keeps picture views only for the current
 * banner, its wrap-around neighbours and the banners on screen, and recycles the rest through a
 * spare list. Scroll signals move the indicator and re-tile; dragging stops the timer and settling
 * restarts it. Each tick advances the indicator, and turnPage() turns that into an animated
 * offset. Views placed from outside claim their page, so tiling leaves that page alone.
 */
#include "common/UIPageScrollView.h"

#include "common/LogCategories.h"
#include "platform/images/Images.h"
#include "platform/pictures/RemoteImage.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <QDebug>
#include <cmath>

namespace {
const QString kPlaceholder = QStringLiteral("BannerBg.png");

// Takes a view out of the tree at once (so look-ups by tag no longer find
// it) and deletes it later (it may be handling an event right now).
void discard(QWidget *view)
{
    if (!view)
        return;
    view->hide();
    view->setParent(nullptr);
    view->deleteLater();
}
} // namespace

UIPageScrollView::UIPageScrollView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    // Without data, bannerCount() reads 0, so calling updateView() before setDataSouceArray builds
    // an empty pager.
    m_dataSouceArray.reset();
    tide::setUserInteractionEnabled(this, true);
}

UIPageScrollView::~UIPageScrollView()
{
    invalidateTimer();
}

int UIPageScrollView::pageAt(double x, double w, int n)
{
    if (n <= 0 || w <= 0)
        return 0;
    // With w 300 and n 3, x 99 gives floor(−0.003)+1 = 0 and x 100 gives 1. The result is not
    // bounded by n; tilePages() and Tap() check it.
    return int(std::floor((x - w / n) / w) + 1);
}

void UIPageScrollView::updateView()
{
    const QRectF bounds = tide::bounds(this);
    const qreal W = bounds.width();
    const qreal H = bounds.height();

    // The views of an earlier build give way to the new ones.
    discard(m_scrollView);
    discard(m_pageControl);
    // The picture bookkeeping of the earlier build is dropped, placed pages included, so tiling
    // starts afresh.
    m_pages.clear();
    m_spares.clear();
    m_placedPages.clear();

    auto *scroll = new tide::ScrollView(this);
    tide::setFrame(scroll, QRectF(0, 0, W, H));
    scroll->setBounces(true);
    scroll->setPagingEnabled(true);
    tide::setUserInteractionEnabled(scroll, true);
    tide::setTag(scroll, kScrollViewTag);
    connect(scroll, &tide::ScrollView::didScroll, this, &UIPageScrollView::scrollViewDidScroll);
    connect(scroll, &tide::ScrollView::willBeginDragging, this, &UIPageScrollView::scrollViewWillBeginDragging);
    connect(scroll, &tide::ScrollView::didEndDecelerating, this, &UIPageScrollView::scrollViewDidEndDecelerating);
    m_scrollView = scroll;
    tide::addSubview(this, scroll);

    // One placeholder name is added per banner; the size of this list is the page count that
    // currentScrollPage() and Tap() use.
    m_slideImages.clear();
    for (int i = 0; i < bannerCount(); ++i)
        m_slideImages << kPlaceholder;
    const int n = int(m_slideImages.size());

    auto *indicator = new tide::PageControl(this);
    tide::setFrame(indicator, QRectF(W / 2, H - 30, 100, 18));
    const qreal centreX = tide::frame(scroll).center().x();
    // The dots of many banners run past the 100 points; the indicator widens
    // about the same centre so that every dot shows.
    const qreal indicatorW = qMax<qreal>(100, tide::PageControl::sizeForNumberOfPages(n).width());
    // With W 375 and dots that fit in 100, the indicator is 100 wide at x 137.5, and its 18-point
    // strip starts 16 points above the bottom.
    tide::setFrame(indicator, QRectF(centreX - indicatorW / 2, H - 7 - 9, indicatorW, 18));
    indicator->setCurrentPageIndicatorTintColor(Qt::red);
    indicator->setPageIndicatorTintColor(Qt::white);
    indicator->setNumberOfPages(n);
    indicator->setCurrentPage(0);
    connect(indicator, &tide::PageControl::valueChanged, this, &UIPageScrollView::turnPage);
    m_pageControl = indicator;
    tide::addSubview(this, indicator);

    // The content is one bounds width per banner, so 3 banners in 375 points give 1125.
    scroll->setContentSize(QSizeF(W * n, 0));
    scroll->setContentOffset(QPointF(0, 0));
    scroll->scrollRectToVisible(QRectF(0, 0, W, H), false);

    new tide::TapGestureRecognizer(scroll, [this](const QPointF &) { Tap(); });
    tilePages();
}

void UIPageScrollView::tilePages()
{
    if (!m_scrollView)
        return;
    const int n = bannerCount();
    const QRectF bounds = tide::bounds(this);
    const qreal W = bounds.width();
    QList<int> wanted;
    if (n > 0 && W > 0) {
        // With 5 banners, current 0 wants 0, 1 and 4, and current 4 wants 4, 0 and 3. Adding n
        // before the modulo keeps the previous index from going negative.
        const int current = qBound(0, currentScrollPage(), n - 1);
        wanted << current << (current + 1) % n << (current + n - 1) % n;
        // And every banner on the screen while the pager moves.
        const qreal x = m_scrollView->contentOffset().x();
        // With W 375, an offset of 500 gives from 1 and to ceil(875/375)−1 = 2, both partly on
        // screen; an offset of 750 gives only 2.
        const int from = qBound(0, int(std::floor(x / W)), n - 1);
        const int to = qBound(0, int(std::ceil((x + W) / W)) - 1, n - 1);
        for (int page = from; page <= to; ++page)
            wanted << page;
    }
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        // A view is kept only while its page is wanted and its QPointer is not null; every other
        // entry is erased.
        if (wanted.contains(it.key()) && it.value()) {
            ++it;
            continue;
        }
        // The view is hidden and untagged so that tag look-ups skip it until a wanted page reuses
        // it.
        if (tide::ImageView *view = it.value()) {
            view->hide();
            tide::setTag(view, 0);
            m_spares << view;
        }
        it = m_pages.erase(it);
    }
    const QPixmap placeholder = tide::imageNamed(kPlaceholder);
    for (const int page : std::as_const(wanted)) {
        // Duplicates in wanted are skipped, and so are pages placed from outside.
        if (m_pages.contains(page) || m_placedPages.contains(page))
            continue;
        tide::ImageView *picture = nullptr;
        // Spares whose views were deleted elsewhere come back null and are passed over.
        while (!picture && !m_spares.isEmpty())
            picture = m_spares.takeLast();
        if (!picture)
            picture = new tide::ImageView(placeholder);
        tide::setFrame(picture, QRectF(W * page, 0, W, bounds.height()));
        tide::setTag(picture, kFirstPictureTag + page);
        tide::addSubview(m_scrollView->contentView(), picture);
        picture->show();
        m_pages.insert(page, picture);
        // A failed load leaves the placeholder; a view gone by then is left alone.
        tide::setImageWithURL(picture, (*m_dataSouceArray)[page].managepicaddress.value_or(QString()), placeholder);
    }
}

void UIPageScrollView::invalidateTimer()
{
    if (!m_timer)
        return;
    m_timer->invalidate();
    // Deleted later: this may run inside the timer's own tick.
    m_timer->deleteLater();
    m_timer = nullptr;
}

void UIPageScrollView::addTimer()
{
    // Stopping any running timer first means that calling this again replaces the timer instead of
    // adding a second one.
    invalidateTimer();
    m_timer = new tide::Timer(kTurnIntervalMs, true, [this](tide::Timer *) { runTimePage(); }, this);
    m_timer->start();
}

void UIPageScrollView::runTimePage()
{
    if (!m_pageControl)
        return;
    // With 4 banners, page 3 wraps to 0. With none, bannerCount() − 1 is −1, so page is always 0.
    int page = m_pageControl->currentPage() + 1;
    if (page > bannerCount() - 1)
        page = 0;
    m_pageControl->setCurrentPage(page);
    // The indicator is set first because turnPage() reads its page.
    turnPage();
}

void UIPageScrollView::turnPage()
{
    if (!m_pageControl)
        return;
    const int page = m_pageControl->currentPage();
    if (m_scrollView)
        m_scrollView->setContentOffset(QPointF(tide::bounds(this).width() * page, 0), true);
    // The page is set again after the scroll call, which restores the target should scrolling have
    // moved the indicator through scrollViewDidScroll.
    if (m_pageControl)
        m_pageControl->setCurrentPage(page);
}

int UIPageScrollView::currentScrollPage() const
{
    if (!m_scrollView)
        return 0;
    return pageAt(m_scrollView->contentOffset().x(), tide::frame(m_scrollView).width(), int(m_slideImages.size()));
}

void UIPageScrollView::scrollViewDidScroll()
{
    if (m_pageControl)
        m_pageControl->setCurrentPage(currentScrollPage());
    tilePages();
}

void UIPageScrollView::scrollViewWillBeginDragging()
{
    invalidateTimer();
}

void UIPageScrollView::scrollViewDidEndDecelerating()
{
    const int page = currentScrollPage();
    const QRectF bounds = tide::bounds(this);
    if (m_scrollView)
        m_scrollView->scrollRectToVisible(QRectF(bounds.width() * page, 0, bounds.width(), bounds.height()), false);
    addTimer();
}

void UIPageScrollView::Tap()
{
    invalidateTimer();
    const int page = currentScrollPage();
    // The page is checked against the slide list because pageAt() is unbounded, and the delegate
    // must still exist.
    if (m_delegate && page >= 0 && page < int(m_slideImages.size())) {
        qCDebug(lcViews).noquote() << tide::cformat("currentPage---%d", page);
        m_delegate->PageScrollView(this, page);
    }
}

void UIPageScrollView::placeImageView(tide::ImageView *view, int page)
{
    if (!m_scrollView || !view)
        return;
    const int tag = kFirstPictureTag + page;
    // Any other view with this page's tag leaves the tree, whether it was tiled or placed earlier.
    for (QWidget *child : tide::subviews(m_scrollView->contentView())) {
        if (tide::tag(child) == tag && child != view)
            discard(child);
    }
    // The page is this view's from now on.
    m_pages.remove(page);
    // The page is listed only once, and tilePages() skips it until updateView() clears the list.
    if (!m_placedPages.contains(page))
        m_placedPages << page;
    const QRectF bounds = tide::bounds(this);
    tide::setFrame(view, QRectF(bounds.width() * page, 0, bounds.width(), bounds.height()));
    tide::setTag(view, tag);
    tide::addSubview(m_scrollView->contentView(), view);
}

void UIPageScrollView::setFirstImageView(tide::ImageView *view)
{
    m_firstImageView = view;
    placeImageView(view, 0);
}

void UIPageScrollView::setSecondImageView(tide::ImageView *view)
{
    m_secondImageView = view;
    placeImageView(view, 1);
}

void UIPageScrollView::setThreeImageView(tide::ImageView *view)
{
    m_threeImageView = view;
    placeImageView(view, 2);
}
