#pragma once
// The search page of the site-navigation tab: a search box in the navigation
// bar (engine button with its drop-down engine list, and a text field), up to
// 20 hot-word buttons in centred rows, live suggestions while typing, the
// search itself in the in-app browser and the code scanner. The opener gives
// the hot words first, then the engines, and pushes the page unanimated.
#include "navigation/CodeDelegate.h"
#include "navigation/MatchingWebSite.h"
#include "navigation/SearchModeButton.h"
#include "navigation/SearchTableView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "store/NavhotwordDatas.h"
#include "store/SearchModesDatas.h"

#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <optional>

class HotWordButton;

class HotAndHistoryVC : public tide::ViewController, public CodeDelegate
{
    Q_OBJECT
public:
    explicit HotAndHistoryVC(QObject *parent = nullptr);
    ~HotAndHistoryVC() override;

    // The two built-in engines, made anew on every call: name and search
    // address (the host of the settings "search/baiduHost" and
    // "search/sogouHost" followed by "/s?wd=" and "/web?query=").
    static SearchModesDatas baiduSearchMode();
    static SearchModesDatas sogouSearchMode();
    // The engine lists the opener gives: from an engine button of the search
    // bar (that engine, the other stored engines in stored order, then the
    // two built-in ones), and from the title bar's search button (the two
    // built-in ones, then the stored engines).
    static QList<SearchModesDatas> searchArrayForEngine(const SearchModesDatas &engine);
    static QList<SearchModesDatas> searchArrayForTitleButton();

    // Keeps the hot words; a present, non-empty list replaces the hot-word
    // buttons (the first 20 words). An empty or missing list leaves the
    // buttons as they are.
    void setHotWordsArray(const std::optional<QList<NavhotwordDatas>> &HotWordsArray);
    const std::optional<QList<NavhotwordDatas>> &HotWordsArray() const { return m_hotWordsArray; }

    // Keeps the engines in list order; the first one becomes the engine in use.
    void setSearchArray(const std::optional<QList<SearchModesDatas>> &searchArray);
    const std::optional<QList<SearchModesDatas>> &searchArray() const { return m_searchArray; }

    void setCurrentSearch(const SearchModesDatas &currentSearch);
    const std::optional<SearchModesDatas> &currentSearch() const { return m_currentSearch; }
    void setMatchArray(const std::optional<QList<MatchObject>> &matchArray);
    const std::optional<QList<MatchObject>> &matchArray() const { return m_matchArray; }
    void setIsSearch(bool isSearch);
    bool isSearch() const { return m_isSearch; }
    void setIfShowTV(bool ifShowTV);
    bool ifShowTV() const { return m_ifShowTV; }

    // The search with the current engine; an empty text does nothing.
    void SearchWithString(const QString &text);
    // A chosen suggestion: fills the field and opens the address, if any.
    void handleTheMatchObjectWithMatchString(const tide::Text &matchString, const tide::Text &andUrlString);
    // The scanner's result: offers to open a web link, or to copy other text.
    void rootViewController(RootViewController *scanner, const tide::Text &result) override;

    // Actions.
    void currentSearchBtnClick();
    void btnClick(HotWordButton *button);
    void scanErWeimabtnClick();
    void backAction();
    void changeCharacter();
    bool textFieldShouldReturn();
    bool textFieldShouldClear();
    void textFieldDidBeginEditing();
    // Rows chosen in the engine list and in the suggestion list.
    void classificTableViewDidSelectRow(int row);
    void matchTableViewDidSelectRow(int row);

    // The views.
    SearchModeButton *currentSearchButton() const { return m_currentSearchButton; }
    tide::SearchTableView *classificTableView() const { return m_classificTableView; }
    tide::SearchTableView *matchTableView() const { return m_matchTableView; }
    QLineEdit *textView() const { return m_textView; }
    tide::Button *backButton() const { return m_backButton; }
    tide::Button *scanButton() const { return m_scanButton; }
    QWidget *searchBox() const { return m_searchBox; }
    QRectF tableViewRect1() const { return m_tableViewRect1; }
    QRectF matchTVRect() const { return m_matchTVRect; }
    QList<HotWordButton *> hotWordButtons() const;
    bool isEngineListShown() const;
    bool isMatchListShown() const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildViews();
    void buildTitleBar();
    void createLists();
    // Gives the suggestion list the page's whole view.
    void placeMatchList();
    // Lays the engine list at its frame within the page, scrolling when its
    // rows overflow it.
    void placeEngineList();
    void layoutHotWords();
    void applyEngineToButton(const SearchModesDatas &engine);
    QWidget *engineCell(int row);
    QWidget *matchCell(int row);
    void pushBrowser(class BrowserViewController *browser, bool animated);

    std::optional<QList<NavhotwordDatas>> m_hotWordsArray;
    std::optional<QList<SearchModesDatas>> m_searchArray;
    std::optional<SearchModesDatas> m_currentSearch;
    std::optional<QList<MatchObject>> m_matchArray;
    QPointer<SearchModeButton> m_currentSearchButton;
    QPointer<tide::SearchTableView> m_classificTableView;
    QPointer<tide::SearchTableView> m_matchTableView;
    QPointer<QLineEdit> m_textView;
    QPointer<tide::Button> m_backButton;
    QPointer<tide::Button> m_scanButton;
    QPointer<QWidget> m_searchBox;
    QRectF m_tableViewRect1;
    QRectF m_matchTVRect;
    bool m_ifShowTV = false;
    bool m_isSearch = false;
    bool m_viewsBuilt = false;
    bool m_building = false;
    bool m_tapRegistered = false;
    bool m_listsCreated = false;
};
