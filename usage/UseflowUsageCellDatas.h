#pragma once
// One row of the package details page: the package item and whether the row
// is open, with its closed height.
#include "store/UserFlowUsageDatas.h"

class UseflowUsageCellDatas : public UserFlowUsageDatas
{
public:
    static constexpr float kClosedHeight = 79.0f;

    UseflowUsageCellDatas() = default;
    // A closed row of the item: its twelve fields copied.
    explicit UseflowUsageCellDatas(const UserFlowUsageDatas &item);

    bool isopen() const { return m_isopen; }
    void setIsopen(bool open) { m_isopen = open; }
    float cellHeight() const { return m_cellHeight; }
    void setCellHeight(float height) { m_cellHeight = height; }

    // The height the open row adds: 15, plus the remark's height in the
    // 14-point system font wrapped within 290 points when there is a remark.
    float getsubViewHeight() const;
    // The remark's height as above; 0 without a remark.
    static float remarkHeight(const tide::Text &remark);

private:
    bool m_isopen = false;
    float m_cellHeight = kClosedHeight;
};
