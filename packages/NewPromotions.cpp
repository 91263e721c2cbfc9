/*
 * Logs the page view under the name "NewPromotions", starting on appear and ending on disappear,
 * each after the base handling.
 */
#include "packages/NewPromotions.h"

#include "platform/services/AnalyticsKit.h"

NewPromotions::NewPromotions(QObject *parent)
    : tide::ViewController(parent)
{
}

void NewPromotions::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    tide::AnalyticsKit::beginLogPageView(QStringLiteral("NewPromotions"));
}

void NewPromotions::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(QStringLiteral("NewPromotions"));
}
