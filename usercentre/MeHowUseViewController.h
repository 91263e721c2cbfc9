#pragma once
// The usage tips "使用小贴士": one tall picture in a scrolling area.
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

#include <QPointer>

class MeHowUseViewController : public tide::ViewController
{
    Q_OBJECT
public:
    // The picture's height in points.
    static constexpr qreal kPictureHeight = 504;

    explicit MeHowUseViewController(QObject *parent = nullptr);
    ~MeHowUseViewController() override;

    QWidget *backGroundView() const { return m_backGroundView; }
    tide::ScrollView *scrollView() const { return m_scrollView; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    QPointer<QWidget> m_backGroundView;
    QPointer<tide::ScrollView> m_scrollView;
};
