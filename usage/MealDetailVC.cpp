#include "usage/MealDetailVC.h"

#include "common/MyNavgationView.h"
#include "platform/AnalyticsKit.h"

MealDetailVC::MealDetailVC(QObject *parent)
    : tide::ViewController(parent)
{
}

MealDetailVC::~MealDetailVC() = default;

void MealDetailVC::viewDidLoad()
{
    navigationItem()->setTitleView(new MyNavgationView(QRectF(0, 0, 100, 44), QStringLiteral("套餐详情")));
}

void MealDetailVC::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    tide::AnalyticsKit::beginLogPageView(QStringLiteral("MealDetailVC"));
}

void MealDetailVC::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(QStringLiteral("MealDetailVC"));
}
