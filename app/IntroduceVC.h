#pragma once
// The three introduction pictures of the first start, one screen each, paged
// sideways. Reaching the third one leaves for the main view.
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

#include <QPointer>


class IntroduceVC : public tide::ViewController
{
    Q_OBJECT
public:
    static constexpr int kPageCount = 3;
    static constexpr int kFirstImageTag = 100;

    explicit IntroduceVC(QObject *parent = nullptr);
    // The pictures, never shown again, leave the picture cache with it.
    ~IntroduceVC() override;

    tide::ScrollView *scrollView() const { return m_scrollView; }
    // The picture of page i (0-based) on a screen of the given height: the
    // 3.5-inch screen (480 points) has its own set.
    static QString imageNameForPage(int page, int screenHeight);
    // What page i says, for those who cannot see the picture.
    static QString caption(int page);

    void showIntroduceView();
    void scrollViewDidEndDecelerating();

protected:
    void viewDidLoad() override;

private:
    QPointer<tide::ScrollView> m_scrollView;
};
