#pragma once
// The search page of the site-navigation tab: a search box in the navigation
// bar (engine button with its drop-down engine list, and a text field), up to
// 20 hot-word buttons in centred rows, live suggestions while typing, the
// search itself in the in-app browser and the code scanner. The opener gives
// the hot words first, then the engines, and pushes the page unanimated.
#include "platform/ViewController.h"
#include "store/NavhotwordDatas.h"
#include "store/SearchModesDatas.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <optional>

class HotAndHistoryVC : public tide::ViewController
{
    Q_OBJECT
public:
    explicit HotAndHistoryVC(QObject *parent = nullptr);
    ~HotAndHistoryVC() override;

    // Keeps the hot words; a present, non-empty list replaces the hot-word
    // buttons (the first 20 words). An empty or missing list leaves the
    // buttons as they are.
    void setHotWordsArray(const std::optional<QList<NavhotwordDatas>> &HotWordsArray);
    const std::optional<QList<NavhotwordDatas>> &HotWordsArray() const { return m_hotWordsArray; }

    // Keeps the engines in list order; the first one becomes the engine in use.
    void setSearchArray(const std::optional<QList<SearchModesDatas>> &searchArray);
    const std::optional<QList<SearchModesDatas>> &searchArray() const { return m_searchArray; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    std::optional<QList<NavhotwordDatas>> m_hotWordsArray;
    std::optional<QList<SearchModesDatas>> m_searchArray;
};
