#pragma once
// The usage tab, the first screen a logged-in subscriber sees: the phone
// number as title, a strip of usage scopes over a pager of gauge cards (one
// per scope with a total above 0), the summary bar (today's use, use beyond
// the package, days to the end of the billing period) and two rows that open
// the package details and the usage details. Its page is pulled down to ask
// the portal for the package balance again; when that fails it shows the
// rows stored by the last reply and says why.
//
// Loading also starts the background work of the other tabs: the store
// version check, the push-token upload, the downloads of the package
// catalogue, the promotions and the navigation page's lists. Its requests,
// the package balance's among them, go out once the program's first frame
// is on the screen (at once after that). Each appearance
// downloads the daily usage, reports the device once per phone number and
// version, uploads the usage statistics once a day and counts itself.
#include "app/AnimateTabbarView.h"
#include "common/CardPagerView.h"
#include "common/CardPagerViewDataSource.h"
#include "common/CardPagerViewDelegate.h"
#include "platform/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "store/UserFlowAll.h"
#include "store/UserFlowUsageDatas.h"
#include "usage/AllFlowDetailBar.h"
#include "usage/FlowBottomViews.h"
#include "usage/FlowBottomViewsDelegate.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <optional>

class FlowViewController : public tide::ViewController,
                           public CardPagerViewDataSource,
                           public CardPagerViewDelegate,
                           public FlowBottomViewsDelegate
{
    Q_OBJECT
public:
    // The view code under which the tab counts its appearances.
    static inline const QString kViewCode = QStringLiteral("0");
    // The page's rows: the cards (0) and the two button rows (1, 2).
    static constexpr int kRowCount = 3;

    explicit FlowViewController(QObject *parent = nullptr);
    ~FlowViewController() override;

    // The pictures the tab shows when it first appears, the gauge's dial
    // first: a start that goes straight to the tab decodes them ahead.
    static QStringList pictureNames();

    // ---- the page (a table of one section of three rows) ----
    int numberOfSectionsInTableView() const { return 1; }
    int numberOfRowsInSection(int section) const { return section == 0 ? kRowCount : 0; }
    static qreal heightForRow(int row);
    // The row's cell, its content put in anew.
    QWidget *cellForRow(int row);
    // Selecting a row only deselects it again 0.1 s later.
    void didSelectRow(int row);
    void deselect();
    int selectedRow() const { return m_selectedRow; }

    // ---- steps of loading ----
    void showTitleAndTabBar();
    void showButtonViews();
    void showTableView();

    // ---- the package balance ----
    // Asks the portal; the reply (or, failing it, the stored rows) fills the
    // cards, the strip and the summary bar.
    void downUserFlowUsagePorit();
    void doneWithView(tide::RefreshHeader *header);

    // ---- today's use ----
    // Downloads the daily usage of the days not yet downloaded, then
    // statisticsTodyFlow.
    void getEveryDayFlow();
    // One metering step, then today's use and the use beyond the package to
    // the summary bar.
    void statisticsTodyFlow();

    // ---- the login's one-time notice ----
    void showResponsLabel();
    void removelabel(QLabel *label);

    // ---- push ----
    void questDatasAndhanddlePush();
    // A pending push payload of type "1" is this tab's: counted and cleared.
    void handdlePush();

    // ---- navigation ----
    void settingUp(tide::Button *button);
    void selectFlowUser() override;
    void selectReport() override;

    // ---- background work ----
    // Compares the store's version with the program's and keeps the answer
    // under "verSionUpddataHongDian" (and shows or hides the red dot).
    void jianCeVersion();
    // The push token, once per login.
    void uploadToken();
    // The promotions of one update type ("Y", "A", "P", "K").
    void updateRecommadDatasWithType(const QString &type);
    // The package catalogue and the promotions.
    void startCatalogueDownloads();
    // The site list, search engines, card order, card contents, hot words.
    void startNavigationDownloads();
    // The device report, once per phone number and program version.
    void submitDeviceInfo();
    // The usage statistics, once a day.
    void uploadUserActions();
    // Counts one appearance of a screen.
    void storeUsersActionInDBWithViewCode(const QString &code);
    // The screen's resolution in pixels, as the device report gives it.
    static QString resolutionText();

    // ---- the pagers (data source and delegate of both) ----
    int numberOfItemsInCardPagerView(CardPagerView *cardPagerView) override;
    QSizeF cardPagerViewItemSize(CardPagerView *cardPagerView) override;
    QWidget *cardPagerView(CardPagerView *cardPagerView, int viewForItemAtIndex, QWidget *reusingView) override;
    void cardPagerView_didSelectItemAtIndex(CardPagerView *cardPagerView, int index) override;
    void swipeTo(CardPagerView *cardPagerView, int atIndex, int atLastIndex, bool isDragging) override;
    void buttonItemClickAction(tide::Button *button);

    // ---- what the screen holds (tests, other parts) ----
    const std::optional<QList<UserFlowUsageDatas>> &displayItems() const { return m_displayItems; }
    QWidget *backGroundView() const { return m_backGroundView; }
    tide::ScrollView *mainTableView() const { return m_mainTableView; }
    CardPagerView *bttnCardPagerView() const { return m_bttnCardPagerView; }
    CardPagerView *flowContentView() const { return m_flowContentView; }
    FlowBottomViews *bottomFlow() const { return m_bottomFlow; }
    FlowBottomViews *bottoMmeal() const { return m_bottoMmeal; }
    AllFlowDetailBar *allFlowDetailBar() const { return m_allFlowDetailBar; }
    tide::RefreshHeader *header() const { return m_header; }
    QLabel *responseLabel() const { return m_lab; }
    // The start-of-period notice while it shows, else nullptr.
    tide::Button *periodNotice() const { return m_periodNotice; }
    AnimateTabbarView *tabbar() const { return m_tabbar; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void setUpRefreshHeader();
    void applyReply(const UserFlowAll &allFlow);
    void applyFailure(const QString &message, const QString &code);
    void reloadPagers();
    void showRedDot();
    void showPeriodNotice();
    void fillCard(QWidget *card, int index);

    std::optional<QList<UserFlowUsageDatas>> m_displayItems;
    QPointer<QWidget> m_backGroundView;
    QPointer<tide::ScrollView> m_mainTableView;
    QList<QPointer<QWidget>> m_cells;
    QPointer<CardPagerView> m_bttnCardPagerView;
    QPointer<CardPagerView> m_flowContentView;
    QPointer<FlowBottomViews> m_bottomFlow;
    QPointer<FlowBottomViews> m_bottoMmeal;
    QPointer<AnimateTabbarView> m_tabbar;
    QPointer<AllFlowDetailBar> m_allFlowDetailBar;
    QPointer<tide::RefreshHeader> m_header;
    QPointer<QLabel> m_lab;
    QPointer<tide::Button> m_periodNotice;
    int m_selectedRow = -1;

    // The line along the rows' and the cards' edges, and the last scope's
    // background in the strip.
    static inline const QString kLinePicture = QStringLiteral("miaobian.png");
    static inline const QString kLastScopePicture = QStringLiteral("TABBAIbottem.png");
};
