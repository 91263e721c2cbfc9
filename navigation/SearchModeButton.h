#pragma once
// A button that stands for one search engine: the search bar's five engine
// buttons and the search page's engine button carry the engine they show.
#include "platform/ui/Button.h"
#include "store/SearchModesDatas.h"

class SearchModeButton : public tide::Button
{
    Q_OBJECT
public:
    explicit SearchModeButton(QWidget *parent = nullptr);

    // The engine this button stands for; every field absent until set.
    const SearchModesDatas &searchTypedata() const { return m_searchTypedata; }
    void setSearchTypedata(const SearchModesDatas &searchTypedata) { m_searchTypedata = searchTypedata; }

private:
    SearchModesDatas m_searchTypedata;
};
