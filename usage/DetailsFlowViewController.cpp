#include "usage/DetailsFlowViewController.h"

#include "common/MyNavgationView.h"
#include "platform/AnalyticsKit.h"

DetailsFlowViewController::DetailsFlowViewController(QObject *parent)
    : tide::ViewController(parent)
{
}

DetailsFlowViewController::~DetailsFlowViewController() = default;

void DetailsFlowViewController::viewDidLoad()
{
    navigationItem()->setTitleView(new MyNavgationView(QRectF(0, 0, 100, 44), QStringLiteral("流量详情")));
}

void DetailsFlowViewController::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    tide::AnalyticsKit::beginLogPageView(QStringLiteral("DetailsFlowViewController"));
}

void DetailsFlowViewController::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(QStringLiteral("DetailsFlowViewController"));
}
