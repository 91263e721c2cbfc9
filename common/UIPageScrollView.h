#pragma once
// The banner pager: full-width banner pictures side by side, one page each,
// loaded by address over the placeholder "BannerBg.png", under a page
// indicator. It turns to the next banner every 2 seconds (after the last one
// back to the first), pauses while the user drags and turns again once a
// swipe has settled, and tells its delegate which banner was tapped (a tap
// also stops the turning until addTimer() runs again).
//
// Built by updateView() from the data array; the scroll area carries the tag
// 707 and the picture of banner i the tag 100 + i, so that other code finds
// them. Pictures exist only for the banners around the current one (the one
// before it and the one after it, the first and the last being neighbours
// as the turning goes round) and those on the screen while it scrolls: as
// the pager turns, the picture views of banners left behind show the ones
// that come. A later updateView() replaces the views of the earlier one.
#include "common/UIPageScrollViewDelegate.h"
#include "common/WeakInterface.h"
#include "platform/Text.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>
#include <any>
#include <optional>

class UIPageScrollView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kScrollViewTag = 707;
    static constexpr int kFirstPictureTag = 100;
    static constexpr qint64 kTurnIntervalMs = 2000;

    // One banner of the data array: the caller's record, kept whole, and the
    // address of its picture (the record's managepicaddress).
    struct Banner
    {
        std::any record;
        tide::Text managepicaddress;
    };
    template <typename Record>
    static Banner banner(const Record &record)
    {
        return Banner{record, tide::Text(record.managepicaddress)};
    }

    explicit UIPageScrollView(const QRectF &frame, QWidget *parent = nullptr);
    ~UIPageScrollView() override;

    // ---- data ----
    void setDataSouceArray(const std::optional<QList<Banner>> &array) { m_dataSouceArray = array; }
    void setDataSouceArray(const QList<Banner> &array) { m_dataSouceArray = array; }
    // Any records that have a managepicaddress field.
    template <typename Record>
    void setDataSouceArray(const QList<Record> &records)
    {
        QList<Banner> banners;
        for (const Record &record : records)
            banners << banner(record);
        m_dataSouceArray = banners;
    }
    const std::optional<QList<Banner>> &dataSouceArray() const { return m_dataSouceArray; }
    // The record of a banner, when there is one of that type.
    template <typename Record>
    const Record *recordAt(int index) const
    {
        if (!m_dataSouceArray || index < 0 || index >= m_dataSouceArray->size())
            return nullptr;
        return std::any_cast<Record>(&(*m_dataSouceArray)[index].record);
    }

    void setDelegate(UIPageScrollViewDelegate *delegate) { m_delegate = delegate; }
    UIPageScrollViewDelegate *delegate() const { return m_delegate.get(); }

    // ---- building and turning ----
    // Builds the scroll area, the page indicator and one picture per banner.
    void updateView();
    // (Re)starts the automatic turning: every 2 s the next banner.
    void addTimer();
    // Scrolls, animated, to the page the indicator shows.
    void turnPage();
    // One step of the automatic turning.
    void runTimePage();
    // A tap on the scroll area.
    void Tap();

    // The page under the content offset x of a scroll area w wide holding n
    // pages: it turns to the next page once x passes a 1/n of the way there.
    static int pageAt(double x, double w, int n);

    // The banners whose pictures are built now, in order.
    QList<int> builtPages() const { return m_pages.keys(); }

    // ---- fields ----
    tide::PageControl *pageControl() const { return m_pageControl; }
    void setPageControl(tide::PageControl *pageControl) { m_pageControl = pageControl; }
    tide::ScrollView *scrollView() const { return m_scrollView; }
    void setScrollView(tide::ScrollView *scrollView) { m_scrollView = scrollView; }
    // The running turning timer, or none.
    tide::Timer *timer() const { return m_timer; }
    void setTimer(tide::Timer *timer) { m_timer = timer; }
    QStringList slideImages() const { return m_slideImages; }
    void setSlideImages(const QStringList &images) { m_slideImages = images; }
    tide::ImageView *firstImageView() const { return m_firstImageView; }
    tide::ImageView *secondImageView() const { return m_secondImageView; }
    tide::ImageView *thidImageView() const { return m_thidImageView; }
    tide::ImageView *threeImageView() const { return m_threeImageView; }
    // Each puts the view on page 0, 1 or 2 of the scroll area (tag 100, 101
    // or 102) in place of the one there.
    void setFirstImageView(tide::ImageView *view);
    void setSecondImageView(tide::ImageView *view);
    void setThreeImageView(tide::ImageView *view);
    void setThidImageView(tide::ImageView *view) { m_thidImageView = view; }

private:
    void scrollViewDidScroll();
    void scrollViewWillBeginDragging();
    void scrollViewDidEndDecelerating();
    int currentScrollPage() const;
    void invalidateTimer();
    void placeImageView(tide::ImageView *view, int page);
    // Builds the pictures of the banners around the current one and on the
    // screen, and lets the others go.
    void tilePages();
    int bannerCount() const { return m_dataSouceArray ? int(m_dataSouceArray->size()) : 0; }

    QPointer<tide::PageControl> m_pageControl;
    QPointer<tide::ImageView> m_firstImageView;
    QPointer<tide::ImageView> m_secondImageView;
    QPointer<tide::ImageView> m_thidImageView;
    QPointer<tide::ImageView> m_threeImageView;
    QPointer<tide::ScrollView> m_scrollView;
    // The picture views of the banners built now, and those set aside.
    QMap<int, QPointer<tide::ImageView>> m_pages;
    QList<QPointer<tide::ImageView>> m_spares;
    // Banners shown by a view set from outside (setFirstImageView...).
    QList<int> m_placedPages;
    std::optional<QList<Banner>> m_dataSouceArray;
    tide::WeakInterface<UIPageScrollViewDelegate> m_delegate;
    QPointer<tide::Timer> m_timer;
    QStringList m_slideImages;
};
