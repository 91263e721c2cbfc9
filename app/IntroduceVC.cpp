#include "app/IntroduceVC.h"

#include "app/AppDelegate.h"
#include "platform/images/Images.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <cmath>

IntroduceVC::IntroduceVC(QObject *parent)
    : tide::ViewController(parent)
{
}

IntroduceVC::~IntroduceVC()
{
    // Both screens' sets: the pages are whole-screen pictures (about 3 MB
    // each decoded), held by the cache for nothing once the introduction
    // has gone. The views showing them go with the view below.
    QStringList pictures;
    for (const int screenHeight : {480, 568})
        for (int i = 0; i < kPageCount; ++i)
            pictures << imageNameForPage(i, screenHeight);
    tide::forgetImagesNamed(pictures);
}

QString IntroduceVC::caption(int page)
{
    static const QString captions[kPageCount] = {
        QStringLiteral("潮汐助手：流量用量，一目了然"),
        QStringLiteral("潮汐助手：余额流量，及时提醒"),
        QStringLiteral("潮汐助手：订购导航，一手掌握"),
    };
    return page >= 0 && page < kPageCount ? captions[page] : QString();
}

QString IntroduceVC::imageNameForPage(int page, int screenHeight)
{
    return (screenHeight == 480 ? QStringLiteral("YZ4sIntroduceIMG%1.png") : QStringLiteral("YZIntroduceIMG%1.png"))
        .arg(page + 1);
}

void IntroduceVC::viewDidLoad()
{
    // The pictures take the whole screen; this window draws no status bar to
    // hide.
    showIntroduceView();
}

void IntroduceVC::showIntroduceView()
{
    const QSize screen = tide::DeviceInfo::screenSize();
    const qreal w = screen.width();
    const qreal h = screen.height();
    m_scrollView = new tide::ScrollView;
    tide::setFrame(m_scrollView, QRectF(0, 0, w, h));
    m_scrollView->setBounces(true);
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setContentSize(QSizeF(w * kPageCount, 0));
    m_scrollView->setContentOffset(QPointF(0, 0));
    connect(m_scrollView, &tide::ScrollView::didEndDecelerating, this, &IntroduceVC::scrollViewDidEndDecelerating);
    tide::addSubview(view(), m_scrollView);

    // Only the first picture is decoded before the first frame; the others
    // right after it on another thread, long before a swipe can show them.
    QStringList later;
    tide::ImageView *first = nullptr;
    for (int i = 0; i < kPageCount; ++i) {
        auto *image = new tide::ImageView;
        if (i == 0)
            image->setImage(tide::imageNamed(imageNameForPage(i, screen.height())));
        else
            image->setImageNamed(imageNameForPage(i, screen.height()));
        tide::setFrame(image, QRectF(w * i, 0, w, h));
        tide::setTag(image, kFirstImageTag + i);
        image->setAccessibleName(caption(i));
        tide::addSubview(m_scrollView->contentView(), image);
        if (i == 0)
            first = image;
        else
            later << imageNameForPage(i, screen.height());
    }
    tide::afterFirstPaint(first, [later] { tide::prefetchImages(later, tide::PictureWait::Ahead); });
}

void IntroduceVC::scrollViewDidEndDecelerating()
{
    if (!m_scrollView)
        return;
    const double w = m_scrollView->scrollFrame().width();
    const double x = m_scrollView->contentOffset().x();
    const int page = int(std::floor((x - w / 3) / w) + 1);
    if (page <= 1) {
        m_scrollView->scrollRectToVisible(QRectF(w * page, 0, w, m_scrollView->scrollFrame().height()), false);
    } else if (AppDelegate *app = AppDelegate::sharedDelegate()) {
        app->ShowMainView();
    }
}
