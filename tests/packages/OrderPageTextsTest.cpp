// The texts of the order page's header.
#include "packages/ManageOrderViewController.h"

#include <gtest/gtest.h>

TEST(OrderPageTexts, KindAmountAndPriceOfAPackage)
{
    struct Case
    {
        tide::Text type, scope, amount, price, period;
        QString kind, amountText, priceText;
    };
    const Case cases[] = {
        // The type 9 wins over the scope.
        {QString("9"), QString("1"), QString("30"), QString("5"), QString("月"), "定向流量", "30M/月", "5元/月"},
        {QString("2"), QString("1"), QString("30"), QString("5"), QString(""), "省内流量", "30M", "5元"},
        {QString("2"), QString("2"), QString("99.6"), QString("5"), std::nullopt, "国内流量", "100M", "5元"},
        // Never written in GB here.
        {QString("3"), QString("3"), QString("2048"), QString("28"), QString("(null)"), "夜猫流量", "2048M", "28元"},
        // No amount: no amount and no price; no known type or scope: no kind.
        {QString("4"), QString("7"), QString(""), QString("5"), QString("月"), "", "", ""},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "", "", ""},
    };
    for (const Case &c : cases) {
        ManageFlowData data;
        data.manageType = c.type;
        data.manageScope = c.scope;
        data.manageGamount = c.amount;
        data.managePrice = c.price;
        data.managePeriod = c.period;
        const auto texts = ManageOrderViewController::headerTexts(data);
        const std::string label = tide::formatObject(c.amount).toStdString();
        EXPECT_EQ(texts.kind, c.kind) << label;
        EXPECT_EQ(texts.amount, c.amountText) << label;
        EXPECT_EQ(texts.price, c.priceText) << label;
    }
}
