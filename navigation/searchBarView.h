#pragma once
// The strip of five search-engine buttons at the top of the navigation page.
// Each filled button shows its engine's icon (loaded by address) and reports
// a tap to the delegate, which opens the search page with that engine first.
// The bar is filled only when it is given at least five engines; with fewer
// its buttons stay blank and do nothing.
#include "common/WeakInterface.h"
#include "navigation/SearchModeButton.h"
#include "store/SearchModesDatas.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <optional>

class QLabel;

class searchBarViewDelegate
{
public:
    virtual ~searchBarViewDelegate() = default;
    // A filled engine button was tapped.
    virtual void searchBarBtnClick(SearchModeButton *button) = 0;
};

class searchBarView : public QWidget
{
    Q_OBJECT
public:
    // Builds the five buttons and the bottom line for the given frame; white.
    explicit searchBarView(const QRectF &frame, QWidget *parent = nullptr);

    // Lays out the five buttons (35 x 35, tags 101 to 105, 64 points apart)
    // and the bottom line; run once by the constructor.
    void setupSubViews();

    // Keeps the engines; with five or more, buttons 1 to 5 show engines 1 to 5.
    void setSearchBarSourceArray(const std::optional<QList<SearchModesDatas>> &searchBarSourceArray);
    const std::optional<QList<SearchModesDatas>> &searchBarSourceArray() const { return m_sourceArray; }

    // The action of every filled button: tells the delegate.
    void SearchBtnClick(SearchModeButton *button);

    SearchModeButton *searchClassBtn1() const { return m_buttons[0]; }
    SearchModeButton *searchClassBtn2() const { return m_buttons[1]; }
    SearchModeButton *searchClassBtn3() const { return m_buttons[2]; }
    SearchModeButton *searchClassBtn4() const { return m_buttons[3]; }
    SearchModeButton *searchClassBtn5() const { return m_buttons[4]; }

    // Not owned; forgotten by itself when the delegate (a QObject) goes away.
    searchBarViewDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(searchBarViewDelegate *delegate) { m_delegate = delegate; }

private:
    std::optional<QList<SearchModesDatas>> m_sourceArray;
    QPointer<SearchModeButton> m_buttons[5];
    QLabel *m_bottomLine = nullptr;
    bool m_filled[5] = {false, false, false, false, false};
    tide::WeakInterface<searchBarViewDelegate> m_delegate;
};
