#pragma once
// A button that carries one card entry; whoever handles its tap reads the entry.
#include "platform/ui/Button.h"
#include "store/NavCardModelDatas.h"

#include <optional>

class BrowerButton : public tide::Button
{
    Q_OBJECT
public:
    explicit BrowerButton(QWidget *parent = nullptr)
        : tide::Button(parent)
    {
    }

    const std::optional<NavCardModelDatas> &navCardData() const { return m_navCardData; }
    void setNavCardData(const std::optional<NavCardModelDatas> &record) { m_navCardData = record; }

private:
    std::optional<NavCardModelDatas> m_navCardData;
};
