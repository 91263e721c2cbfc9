#pragma once
// A button that carries one site of the site list; setting the site also
// titles the button with the site's name.
#include "platform/ui/Button.h"
#include "store/WebSiteListDatas.h"

#include <optional>

class PopularWebSiteButton : public tide::Button
{
    Q_OBJECT
public:
    explicit PopularWebSiteButton(QWidget *parent = nullptr)
        : tide::Button(parent)
    {
    }

    const std::optional<WebSiteListDatas> &WebSiteData() const { return m_WebSiteData; }
    void setWebSiteData(const std::optional<WebSiteListDatas> &record)
    {
        m_WebSiteData = record;
        setTitle(record && record->titleData ? *record->titleData : QString());
    }

private:
    std::optional<WebSiteListDatas> m_WebSiteData;
};
