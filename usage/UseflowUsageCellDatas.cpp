/*
 * Wraps a package item as one row's data, closed at 79 points, and works out the open row's extra
 * height from the remark wrapped within 290 points.
 */
#include "usage/UseflowUsageCellDatas.h"

#include "common/NSStringAddition.h"

#include <limits>

UseflowUsageCellDatas::UseflowUsageCellDatas(const UserFlowUsageDatas &item)
    : UserFlowUsageDatas(item)
{
}

float UseflowUsageCellDatas::remarkHeight(const tide::Text &remark)
{
    if (NSStringAddition::isEmpty(remark))
        return 0;
    const QSizeF box(290, std::numeric_limits<float>::max());
    return float(NSStringAddition::getSizeWith(remark, box, 14).height());
}

float UseflowUsageCellDatas::getsubViewHeight() const
{
    return 15 + remarkHeight(remarkData);
}
