// The two pages the usage tab pushes: each shows its title in the bar.
#include "TestSupport.h"

#include "common/MyNavgationView.h"
#include "usage/DetailsFlowViewController.h"
#include "usage/MealDetailVC.h"

#include <gtest/gtest.h>

namespace {

QString titleOf(tide::ViewController &page)
{
    page.view();
    auto *title = qobject_cast<MyNavgationView *>(page.navigationItem()->titleView());
    return title && title->labelTitle() ? title->labelTitle()->text() : QString();
}

} // namespace

TEST(UsagePages, ShowTheirTitles)
{
    tide::test::TempSandbox sandbox;
    DetailsFlowViewController details;
    MealDetailVC meals;
    EXPECT_EQ(titleOf(details), QStringLiteral("流量详情"));
    EXPECT_EQ(titleOf(meals), QStringLiteral("套餐详情"));
}
