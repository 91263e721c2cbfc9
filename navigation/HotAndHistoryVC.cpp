/*
 * Runs the search page: a title bar with an engine button, a text field and, on newer systems, a
 * scan button; hot words laid out as centred rows of buttons; an engine list that drops down from
 * the engine button; and a match list while the user types. The views are built in stages.
 * buildViews (from viewDidLoad or from the first non-empty hot word list) makes the title bar and
 * sets the list frames, and createLists makes both lists, hidden, on the first appearance. The
 * setters for engines, the current engine and matches store state and touch only the views that
 * already exist, so they can run before the page loads. A hot word, a chosen match, a typed search
 * or a scanned address each end by pushing a browser controller.
 */
#include "navigation/HotAndHistoryVC.h"

#include "app/StatEventDao.h"
#include "app/TabBarPlacement.h"
#include "common/NSStringAddition.h"
#include "navigation/BrowserViewController.h"
#include "navigation/HotWordButton.h"
#include "navigation/MatchCell.h"
#include "navigation/RootViewController.h"
#include "navigation/SearchModeButton.h"
#include "navigation/SearchTableView.h"
#include "navigation/SortSearchCell.h"
#include "navigation/WebAddress.h"
#include "platform/Settings.h"
#include "platform/images/Images.h"
#include "platform/pictures/RemoteImage.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/services/Pasteboard.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "store/BVDataUsageDB.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>

namespace {
const QString kPageName = QStringLiteral("HotAndHistoryVC");
const QString kBaidu = QStringLiteral("百度");
const QString kSogou = QStringLiteral("搜狗");
// Only the first 20 hot words are placed; the rest are ignored.
constexpr int kMaxHotWords = 20;

QSize screen()
{
    return tide::DeviceInfo::screenSize();
}

// Built-in engines are recognised by name alone.
bool isBuiltIn(const SearchModesDatas &engine)
{
    return engine.searchnameData == kBaidu || engine.searchnameData == kSogou;
}

// "%.0f" of the width read back as a number.
qreal roundedWidth(qreal width)
{
    // The 2 is added before rounding: for example, 37.4 becomes 39.4, which prints as "39". The
    // row layout uses these rounded widths to space its buttons.
    return tide::cformat("%.0f", width + 2).toDouble();
}

// The field's clear button: a grey disc with a white cross.
QIcon clearIcon()
{
    // A transparent 32-by-32 picture, so only the disc and the cross show.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#b8b8b8"));
    p.drawEllipse(QRectF(4, 4, 24, 24));
    p.setPen(QPen(Qt::white, 2.5));
    p.drawLine(QPointF(11, 11), QPointF(21, 21));
    p.drawLine(QPointF(21, 11), QPointF(11, 21));
    return QIcon(pm);
}
} // namespace

HotAndHistoryVC::HotAndHistoryVC(QObject *parent)
    : tide::ViewController(parent)
{
}

HotAndHistoryVC::~HotAndHistoryVC() = default;

SearchModesDatas HotAndHistoryVC::baiduSearchMode()
{
    SearchModesDatas engine;
    engine.searchnameData = kBaidu;
    // The prefix ends in the query parameter, and SearchWithString appends the escaped text to it.
    engine.searchurlData = tide::Settings::instance().value(QStringLiteral("search/baiduHost")) + QStringLiteral("/s?wd=");
    return engine;
}

SearchModesDatas HotAndHistoryVC::sogouSearchMode()
{
    SearchModesDatas engine;
    engine.searchnameData = kSogou;
    engine.searchurlData =
        tide::Settings::instance().value(QStringLiteral("search/sogouHost")) + QStringLiteral("/web?query=");
    return engine;
}

QList<SearchModesDatas> HotAndHistoryVC::searchArrayForEngine(const SearchModesDatas &engine)
{
    // The given engine comes first, then each stored engine with a different idData. Both
    // built-ins are then appended whatever the first entry was.
    QList<SearchModesDatas> list{engine};
    const std::optional<QList<SearchModesDatas>> stored = BVDataUsageDB::sharedBVDataUsageDB().querySearchModelsTable();
    for (const SearchModesDatas &other : stored.value_or(QList<SearchModesDatas>()))
        if (other.idData != engine.idData)
            list.append(other);
    list.append(baiduSearchMode());
    list.append(sogouSearchMode());
    return list;
}

QList<SearchModesDatas> HotAndHistoryVC::searchArrayForTitleButton()
{
    // The built-ins come first, followed by every stored engine, unfiltered.
    QList<SearchModesDatas> list{baiduSearchMode(), sogouSearchMode()};
    list.append(BVDataUsageDB::sharedBVDataUsageDB().querySearchModelsTable().value_or(QList<SearchModesDatas>()));
    return list;
}

// ---- Building ----

void HotAndHistoryVC::viewDidLoad()
{
    tide::setBackgroundColor(view(), Qt::white);
    buildViews();
}

void HotAndHistoryVC::buildViews()
{
    // m_building stops a nested call. If view() loads the page and so runs viewDidLoad, that inner
    // buildViews returns here and the outer call finishes the work.
    if (m_viewsBuilt || m_building)
        return;
    m_building = true;
    view();
    buildTitleBar();
    // The list is 48 high per engine, so 5 engines give 240. With no engines it is 336, which is
    // room for seven rows.
    if (m_searchArray && !m_searchArray->isEmpty())
        m_tableViewRect1 = QRectF(0, 0, screen().width(), 48.0 * m_searchArray->size());
    else
        m_tableViewRect1 = QRectF(0, 0, screen().width(), 336);
    // Empty until placeMatchList sizes the match list to the page.
    m_matchTVRect = QRectF();
    m_viewsBuilt = true;
    m_building = false;
    // An engine set before the views existed is shown on the button now.
    if (m_currentSearch)
        applyEngineToButton(*m_currentSearch);
}

void HotAndHistoryVC::buildTitleBar()
{
    // Newer systems get a 216-wide box, a text field 172.75 wide and a scan button. Older ones get
    // a 300-wide box and a text field 227.75 wide.
    const bool modern = tide::DeviceInfo::systemVersionNumber() >= 7.0;
    const qreal B = modern ? 216 : 300;
    m_searchBox = new QWidget;
    m_searchBox->setObjectName(QStringLiteral("searchBox"));
    m_searchBox->setStyleSheet(QStringLiteral("#searchBox { background: white; border-radius: 5px; }"));
    m_searchBox->setAttribute(Qt::WA_StyledBackground);
    tide::setFrame(m_searchBox, QRectF(0, 5, B, 34));

    m_currentSearchButton = new SearchModeButton;
    tide::setFrame(m_currentSearchButton, QRectF(8.25, 8.25, 17.5, 17.5));
    m_currentSearchButton->setAccessibleName(QStringLiteral("搜索引擎"));
    tide::addSubview(m_searchBox, m_currentSearchButton);

    auto *arrow = new tide::ImageView(tide::imageNamed(QStringLiteral("arrowAndShow.png")));
    tide::setFrame(arrow, QRectF(25.75, 10, 9, 14.5));
    tide::setUserInteractionEnabled(arrow, false);
    tide::addSubview(m_searchBox, arrow);

    m_textView = new QLineEdit;
    m_textView->setAccessibleName(QStringLiteral("搜索框"));
    m_textView->setFrame(false);
    m_textView->setFont(tide::Fonts::system(15));
    m_textView->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    QAction *clear = m_textView->addAction(clearIcon(), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("clearButton"));
    connect(clear, &QAction::triggered, this, [this] { textFieldShouldClear(); });
    connect(m_textView, &QLineEdit::textEdited, this, &HotAndHistoryVC::changeCharacter);
    connect(m_textView, &QLineEdit::returnPressed, this, &HotAndHistoryVC::textFieldShouldReturn);
    // The filter catches focus-in, which calls textFieldDidBeginEditing.
    m_textView->installEventFilter(this);
    tide::setFrame(m_textView, QRectF(40.25, 3, modern ? B - 43.25 : B - 72.25, 28));
    tide::addSubview(m_searchBox, m_textView);

    if (modern) {
        // On newer systems the box fills the title view and the scan button goes on the left. On
        // older ones the box itself is the left item, and there is no scan button.
        navigationItem()->setTitleView(m_searchBox);
        m_scanButton = new tide::Button;
        m_scanButton->resize(27, 27);
        m_scanButton->setBackgroundImage(tide::imageNamed(QStringLiteral("littleErWeiMa.png")), tide::Button::Normal);
        m_scanButton->setAccessibleName(QStringLiteral("扫一扫"));
        connect(m_scanButton, &QAbstractButton::clicked, this, &HotAndHistoryVC::scanErWeimabtnClick);
        navigationItem()->setLeftItem(m_scanButton);
    } else {
        navigationItem()->setLeftItem(m_searchBox);
    }

    m_backButton = new tide::Button;
    m_backButton->resize(27, 27);
    m_backButton->setImage(tide::imageNamed(QStringLiteral("NavQuxiao.png")), tide::Button::Normal);
    m_backButton->setImage(tide::imageNamed(QStringLiteral("NavQuxiao.png")), tide::Button::Highlighted);
    m_backButton->setAccessibleName(QStringLiteral("取消"));
    connect(m_backButton, &QAbstractButton::clicked, this, &HotAndHistoryVC::backAction);
    navigationItem()->setRightItem(m_backButton);
    // The system back button is hidden; the right button goes back or searches instead (see
    // backAction).
    navigationItem()->setHidesBackButton(true);
}

void HotAndHistoryVC::createLists()
{
    // Runs once, on the first appearance. Until then setMatchArray and setIfShowTV only store
    // their state.
    if (m_listsCreated)
        return;
    m_listsCreated = true;
    m_classificTableView = new tide::SearchTableView(m_tableViewRect1);
    // Starts not scrollable; placeEngineList turns scrolling on when the rows are taller than the
    // frame.
    m_classificTableView->setScrollEnabled(false);
    m_classificTableView->setRowHeight(48);
    m_classificTableView->setNumberOfRowsInSection(
        [this](int) { return m_searchArray ? int(m_searchArray->size()) : 0; });
    m_classificTableView->setCellForRow(
        [this](tide::TableView &, const tide::IndexPath &path) { return engineCell(path.row()); });
    m_classificTableView->setDidSelectRow(
        [this](const tide::IndexPath &path) { classificTableViewDidSelectRow(path.row()); });
    m_classificTableView->setParent(view());
    m_classificTableView->hide();
    m_classificTableView->reloadData();

    m_matchTableView = new tide::SearchTableView(m_matchTVRect);
    m_matchTableView->setRowHeight(60);
    m_matchTableView->setNumberOfRowsInSection([this](int) { return m_matchArray ? int(m_matchArray->size()) : 0; });
    m_matchTableView->setCellForRow(
        [this](tide::TableView &, const tide::IndexPath &path) { return matchCell(path.row()); });
    m_matchTableView->setDidSelectRow([this](const tide::IndexPath &path) { matchTableViewDidSelectRow(path.row()); });
    m_matchTableView->setParent(view());
    m_matchTableView->hide();
    m_matchTableView->reloadData();
    // A page that changes size takes its lists along.
    view()->installEventFilter(this);
}

QWidget *HotAndHistoryVC::engineCell(int row)
{
    static const QString kCellID = QStringLiteral("Cell");
    auto *cell = qobject_cast<SortSearchCell *>(m_classificTableView->dequeueReusableCell(kCellID, {0, row}));
    if (!cell) {
        cell = new SortSearchCell(0, kCellID);
        tide::TableView::setReuseIdentifier(cell, kCellID);
    }
    // The row is in range because the row count comes from the size of m_searchArray.
    const SearchModesDatas &engine = m_searchArray->at(row);
    cell->nameLabel()->setText(engine.searchnameData.value_or(QString()));
    // A built-in engine's own picture is given as an address-less one, so
    // that what a reused row was fetching for another engine shows no more.
    if (engine.searchnameData == kBaidu)
        tide::setImageWithURL(cell->imgV(), QString(), tide::imageNamed(QStringLiteral("bigBaiDu.png")));
    else if (engine.searchnameData == kSogou)
        tide::setImageWithURL(cell->imgV(), QString(), tide::imageNamed(QStringLiteral("sogouIcon.png")));
    else
        tide::setImageWithURL(cell->imgV(), engine.multicolourData.value_or(QString()));
    return cell;
}

QWidget *HotAndHistoryVC::matchCell(int row)
{
    static const QString kCellID = QStringLiteral("mCell");
    auto *cell = qobject_cast<MatchCell *>(m_matchTableView->dequeueReusableCell(kCellID, {0, row}));
    if (!cell) {
        cell = new MatchCell(0, kCellID);
        tide::TableView::setReuseIdentifier(cell, kCellID);
    }
    const MatchObject &match = m_matchArray->at(row);
    // A hot word gets the default picture, while a history entry and a site each get their own
    // imageData address.
    if (std::holds_alternative<NavhotwordDatas>(match)) {
        tide::setImageWithURL(cell->imgV(), QString(), tide::imageNamed(QStringLiteral("historyWebIconDefault.png")));
    } else if (const auto *history = std::get_if<HistoryWebDatas>(&match)) {
        tide::setImageWithURL(cell->imgV(), history->imageData.value_or(QString()));
    } else {
        const auto &site = std::get<WebSiteListDatas>(match);
        tide::setImageWithURL(cell->imgV(), site.imageData.value_or(QString()));
    }
    // An untitled page shows its address.
    cell->nameLabel()->setText(MatchingWebSite::matchTitle(match));
    return cell;
}

// ---- State ----

void HotAndHistoryVC::setHotWordsArray(const std::optional<QList<NavhotwordDatas>> &HotWordsArray)
{
    m_hotWordsArray = HotWordsArray;
    // A null or empty list is stored, but the hot word buttons already on the page stay.
    if (!m_hotWordsArray || m_hotWordsArray->isEmpty())
        return;
    buildViews();
    layoutHotWords();
}

void HotAndHistoryVC::layoutHotWords()
{
    // The old buttons go first. They are found as direct children of the page, so hot word buttons
    // placed anywhere else are kept.
    for (HotWordButton *old : hotWordButtons())
        delete old;
    const QList<NavhotwordDatas> &words = *m_hotWordsArray;
    const int n = std::min<int>(words.size(), kMaxHotWords);
    const qreal W = screen().width();
    const QSizeF box1(std::numeric_limits<float>::max(), 20);
    const QSizeF box2(std::numeric_limits<float>::max(), 14);
    // Each new button is added on top, so a shown engine or match list is raised again to stay
    // above the hot words.
    auto place = [this](const NavhotwordDatas &word, const QRectF &frame) {
        auto *button = new HotWordButton(frame);
        button->setTitleFont(tide::Fonts::system(15));
        button->setTitleColor(Qt::black, tide::Button::Normal);
        button->setHotWordData(word);
        connect(button, &QAbstractButton::clicked, this, [this, button] { btnClick(button); });
        tide::addSubview(view(), button);
        if (m_classificTableView && m_ifShowTV)
            m_classificTableView->raise();
        if (m_matchTableView && m_matchTableView->isVisibleTo(view()))
            m_matchTableView->raise();
    };
    int i = 0;
    int row = 0;
    // A row takes three words when three are left and their rounded widths plus 40 are less than
    // the screen width. Otherwise it takes two when two are left, else one. For example, with
    // W=320 and widths 60, 80 and 70, the sum plus 40 is 250, so all three fit. x0 = (320-230)/2 =
    // 45, and the words start at 45, 115 and 205, with rows 40 apart starting at y 10.
    while (i < n) {
        const QSizeF s1 = NSStringAddition::getSizeWith(words[i].hotwordData, box1, 20);
        // The first word of a row is measured in a box 20 high and the others in one 14 high; a
        // missing word has size zero.
        const QSizeF s2 = i + 1 < n ? NSStringAddition::getSizeWith(words[i + 1].hotwordData, box2, 20) : QSizeF();
        const QSizeF s3 = i + 2 < n ? NSStringAddition::getSizeWith(words[i + 2].hotwordData, box2, 20) : QSizeF();
        const qreal r1 = roundedWidth(s1.width());
        const qreal r2 = roundedWidth(s2.width());
        const qreal r3 = roundedWidth(s3.width());
        const qreal y = 10 + 40 * row;
        if (i + 2 < n && r1 + r2 + r3 + 40 < W) {
            const qreal x0 = (W - (r1 + r2 + r3 + 20)) / 2;
            place(words[i], QRectF(x0, y, s1.width() + 2, s1.height()));
            place(words[i + 1], QRectF(x0 + r1 + 10, y, s2.width() + 4, s2.height()));
            place(words[i + 2], QRectF(x0 + r1 + r2 + 20, y, s3.width() + 2, s3.height()));
            i += 3;
        } else if (i + 1 < n) {
            // Two words are placed together without checking that they fit the width.
            const qreal x0 = (W - (r1 + r2 + 10)) / 2;
            place(words[i], QRectF(x0, y, s1.width() + 2, s1.height()));
            place(words[i + 1], QRectF(x0 + r1 + 10, y, s2.width() + 4, s2.height()));
            i += 2;
        } else {
            const qreal x0 = (W - r1) / 2;
            place(words[i], QRectF(x0, y, s1.width() + 2, s1.height()));
            i += 1;
        }
        ++row;
    }
}

QList<HotWordButton *> HotAndHistoryVC::hotWordButtons() const
{
    // Returns an empty list before the page is loaded, so asking never forces the view to load.
    if (!isViewLoaded())
        return {};
    return const_cast<HotAndHistoryVC *>(this)->view()->findChildren<HotWordButton *>(QString(),
                                                                                      Qt::FindDirectChildrenOnly);
}

void HotAndHistoryVC::setSearchArray(const std::optional<QList<SearchModesDatas>> &searchArray)
{
    m_searchArray = searchArray;
    // The first engine in the list becomes the current one.
    if (m_searchArray && !m_searchArray->isEmpty())
        setCurrentSearch(m_searchArray->first());
}

void HotAndHistoryVC::setCurrentSearch(const SearchModesDatas &currentSearch)
{
    m_currentSearch = currentSearch;
    // Always stored; the button is updated only once the views are built, otherwise buildViews
    // applies it later.
    if (m_viewsBuilt)
        applyEngineToButton(currentSearch);
}

void HotAndHistoryVC::applyEngineToButton(const SearchModesDatas &engine)
{
    if (!m_currentSearchButton)
        return;
    m_currentSearchButton->setSearchTypedata(engine);
    if (engine.searchnameData == kBaidu)
        m_currentSearchButton->setBackgroundImage(tide::imageNamed(QStringLiteral("littleBaiDu.png")), tide::Button::Normal);
    else if (engine.searchnameData == kSogou)
        m_currentSearchButton->setBackgroundImage(tide::imageNamed(QStringLiteral("sogouIcon.png")), tide::Button::Normal);
    else
        tide::setBackgroundImageWithURL(m_currentSearchButton, engine.multicolourData.value_or(QString()),
                                        tide::Button::Normal);
    // Connected only once, so applying engines again never stacks handlers on the button.
    if (!m_tapRegistered) {
        m_tapRegistered = true;
        connect(m_currentSearchButton, &QAbstractButton::clicked, this, &HotAndHistoryVC::currentSearchBtnClick);
    }
}

void HotAndHistoryVC::setMatchArray(const std::optional<QList<MatchObject>> &matchArray)
{
    m_matchArray = matchArray;
    // Before createLists has run, the matches are only stored.
    if (!m_matchTableView)
        return;
    // The list is hidden while it is resized and reloaded, then shown above everything else. An
    // empty or null list just hides it.
    if (m_matchArray && !m_matchArray->isEmpty()) {
        m_matchTableView->hide();
        placeMatchList();
        m_matchTableView->reloadData();
        m_matchTableView->show();
        m_matchTableView->raise();
    } else {
        m_matchTableView->hide();
    }
}

void HotAndHistoryVC::placeMatchList()
{
    // The list covers the page, which begins below the navigation bar: as
    // tall as the whole screen, its last rows would lie below the screen's
    // edge, out of the finger's reach however far it is scrolled.
    m_matchTVRect = QRectF(QPointF(0, 0), QSizeF(view()->size()));
    tide::setFrame(m_matchTableView, m_matchTVRect);
}

void HotAndHistoryVC::placeEngineList()
{
    // The list keeps its frame within the page, and rows that do not fit in
    // it (more engines than its height holds) are reached by scrolling.
    const QRectF frame = m_tableViewRect1.intersected(QRectF(QPointF(0, 0), QSizeF(view()->size())));
    tide::setFrame(m_classificTableView, frame);
    // For example, 8 engines at 48 each make 384, which in a page 300 high turns scrolling on.
    m_classificTableView->setScrollEnabled(m_classificTableView->numberOfRows() * m_classificTableView->rowHeight()
                                           > frame.height());
}

void HotAndHistoryVC::setIsSearch(bool isSearch)
{
    // Setting the same value does nothing. While searching, the back button shows the search
    // picture and name, and backAction searches instead of going back.
    if (m_isSearch == isSearch)
        return;
    m_isSearch = isSearch;
    if (m_backButton) {
        m_backButton->setImage(tide::imageNamed(isSearch ? QStringLiteral("NavSearchZi.png") : QStringLiteral("NavQuxiao.png")),
                               tide::Button::Normal);
        m_backButton->setAccessibleName(isSearch ? QStringLiteral("搜索") : QStringLiteral("取消"));
    }
}

void HotAndHistoryVC::setIfShowTV(bool ifShowTV)
{
    // The flag guards the change, so setting the same value leaves the list as it is.
    if (m_ifShowTV == ifShowTV)
        return;
    m_ifShowTV = ifShowTV;
    if (!m_classificTableView)
        return;
    if (ifShowTV) {
        placeEngineList();
        m_classificTableView->show();
        m_classificTableView->raise();
    } else {
        m_classificTableView->hide();
    }
}

bool HotAndHistoryVC::isEngineListShown() const
{
    // This checks visibility within the list's parent, so it does not depend on whether the page
    // itself is on screen.
    return m_classificTableView && isViewLoaded() && m_classificTableView->isVisibleTo(m_classificTableView->parentWidget());
}

bool HotAndHistoryVC::isMatchListShown() const
{
    return m_matchTableView && isViewLoaded() && m_matchTableView->isVisibleTo(m_matchTableView->parentWidget());
}

// ---- Actions ----

void HotAndHistoryVC::currentSearchBtnClick()
{
    setIfShowTV(!m_ifShowTV);
}

void HotAndHistoryVC::classificTableViewDidSelectRow(int row)
{
    // An out-of-range row or a null list is ignored.
    if (!m_searchArray || row < 0 || row >= m_searchArray->size())
        return;
    // The engine is copied before its row is removed from the list.
    const SearchModesDatas engine = m_searchArray->at(row);
    setIfShowTV(false);
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::SearchSort),
                             QVariantMap{{tide::formatObject(engine.searchnameData), tide::formatObject(engine.searchurlData)}}, 1);
    setCurrentSearch(engine);
    // The chosen engine moves to the top; for example, rows A, B, C become C, A, B when C is
    // chosen.
    m_searchArray->removeAt(row);
    m_searchArray->insert(0, engine);
    if (m_classificTableView)
        m_classificTableView->reloadData();
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    // A built-in engine loads the general hot words, and any other engine loads those of its
    // typeData.
    if (isBuiltIn(engine))
        setHotWordsArray(db.queryHotwordsTableWith());
    else
        setHotWordsArray(db.queryHotwordsTableWithSearchType(tide::formatObject(engine.typeData)));
    // The matches become an empty list rather than null, and the match list reloads to zero rows
    // and is hidden.
    m_matchArray = QList<MatchObject>();
    if (m_matchTableView) {
        m_matchTableView->reloadData();
        m_matchTableView->hide();
    }
}

void HotAndHistoryVC::btnClick(HotWordButton *button)
{
    const NavhotwordDatas &word = button->hotWordData();
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::ClickHotWord),
                             QVariantMap{{tide::formatObject(word.hotwordData), tide::formatObject(word.urlData)}}, 1);
    auto *browser = new BrowserViewController;
    ManageDatasPort record;
    // The hot word's address goes to the browser as manageOrdercode, and the browser is pushed
    // with animation.
    record.manageOrdercode = tide::formatObject(word.urlData);
    browser->setBrowserDatas(record);
    pushBrowser(browser, true);
}

void HotAndHistoryVC::changeCharacter()
{
    // Only user edits arrive here (textEdited). Editing the text down to empty leaves search mode
    // and the shown matches as they were.
    const QString text = m_textView ? m_textView->text() : QString();
    if (text.isEmpty())
        return;
    setIsSearch(true);
    setMatchArray(MatchingWebSite::getMatchObjectsWithInputString(text));
}

bool HotAndHistoryVC::textFieldShouldClear()
{
    // The back button goes back to cancel before the text is cleared.
    setIsSearch(false);
    if (m_textView)
        m_textView->clear();
    return true;
}

bool HotAndHistoryVC::textFieldShouldReturn()
{
    SearchWithString(m_textView ? m_textView->text() : QString());
    return true;
}

void HotAndHistoryVC::textFieldDidBeginEditing()
{
    // The flag only: a shown engine list stays on screen.
    m_ifShowTV = false;
}

bool HotAndHistoryVC::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_textView && event->type() == QEvent::FocusIn)
        textFieldDidBeginEditing();
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize) {
        // On a resize, the engine list is fitted to the page again.
        if (isEngineListShown())
            placeEngineList();
        if (isMatchListShown()) {
            // This must be read before placeMatchList overwrites m_matchTVRect. Rows are reloaded
            // only when the width changed; a change in height alone just resizes the list.
            const bool widthChanged = m_matchTVRect.width() != view()->width();
            placeMatchList();
            if (widthChanged)
                m_matchTableView->reloadData();
        }
    }
    return tide::ViewController::eventFilter(watched, event);
}

void HotAndHistoryVC::matchTableViewDidSelectRow(int row)
{
    setIfShowTV(false);
    // With no matches the list is hidden and left empty. An out-of-range row with matches present
    // is ignored.
    if (!m_matchArray || m_matchArray->isEmpty()) {
        m_matchArray = QList<MatchObject>();
        if (m_matchTableView)
            m_matchTableView->hide();
        return;
    }
    if (row < 0 || row >= m_matchArray->size())
        return;
    const MatchObject match = m_matchArray->at(row);
    handleTheMatchObjectWithMatchString(MatchingWebSite::matchTitle(match), MatchingWebSite::matchAddress(match));
}

void HotAndHistoryVC::handleTheMatchObjectWithMatchString(const tide::Text &matchString, const tide::Text &andUrlString)
{
    // The matches become null and the list is reloaded empty before the match's title goes into
    // the field. A match with no address only fills the field; one with an address opens it
    // without animation.
    if (m_matchTableView)
        m_matchTableView->hide();
    m_matchArray.reset();
    if (m_matchTableView)
        m_matchTableView->reloadData();
    if (m_textView)
        m_textView->setText(matchString.value_or(QString()));
    if (!NSStringAddition::isEmpty(andUrlString)) {
        auto *browser = new BrowserViewController;
        browser->setURLStr(tide::formatObject(andUrlString));
        pushBrowser(browser, false);
    }
}

void HotAndHistoryVC::SearchWithString(const QString &text)
{
    // Empty text does nothing. Otherwise the search is logged with the engine's address and opened
    // without animation.
    if (NSStringAddition::isEmpty(text))
        return;
    const tide::Text searchUrl = m_currentSearch ? m_currentSearch->searchurlData : tide::Text();
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::ClickSearch),
                             QVariantMap{{QString::fromLatin1(tide::events::URL), tide::formatObject(searchUrl)}}, 1);
    // The text follows the engine's "?wd=": what would end or split the
    // query value is escaped here, the rest when the browser loads it.
    auto *browser = new BrowserViewController;
    browser->setURLStr(tide::formatObject(searchUrl) + WebAddress::escapeSearchText(text));
    pushBrowser(browser, false);
}

void HotAndHistoryVC::backAction()
{
    // While searching, the right button searches the field's text instead of leaving the page.
    if (m_isSearch) {
        SearchWithString(m_textView ? m_textView->text() : QString());
        return;
    }
    if (tide::NavigationController *nav = navigationController())
        nav->popViewController(true);
}

void HotAndHistoryVC::scanErWeimabtnClick()
{
    // The scanner reports back through rootViewController. With no navigation controller it is
    // deleted, because nothing else would own it.
    auto *scanner = new RootViewController;
    scanner->setDelegate(this);
    if (tide::NavigationController *nav = navigationController())
        nav->pushViewController(scanner, false);
    else
        delete scanner;
}

void HotAndHistoryVC::rootViewController(RootViewController *, const tide::Text &result)
{
    // A result that looks like an address offers to open it (button index 1), and the QPointer
    // makes the choice do nothing if the page is gone by then. Any other text offers to copy it
    // (button index 0).
    if (!result)
        return; // a code without text: nothing to offer
    const QString message = *result;
    if (NSStringAddition::isUrlLink(message)) {
        auto *alert = new tide::AlertView(QString(), message, QStringLiteral("退出"), {QStringLiteral("打开")});
        QPointer<HotAndHistoryVC> self(this);
        alert->setClickedHandler([self, message](tide::AlertView *, int index) {
            if (!self || index != 1)
                return;
            auto *browser = new BrowserViewController;
            browser->setURLStr(message);
            self->pushBrowser(browser, true);
        });
        alert->show();
    } else {
        auto *alert = new tide::AlertView(QString(), message, QStringLiteral("复制"), {QStringLiteral("退出")});
        alert->setClickedHandler([message](tide::AlertView *, int index) {
            if (index == 0)
                tide::Pasteboard::generalPasteboard().setString(message);
        });
        alert->show();
    }
}

void HotAndHistoryVC::pushBrowser(BrowserViewController *browser, bool animated)
{
    // With no navigation controller the browser is deleted, since nothing else would own it.
    if (tide::NavigationController *nav = navigationController())
        nav->pushViewController(browser, animated);
    else
        delete browser;
}

// ---- Appearance ----

void HotAndHistoryVC::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    // The tab bars are put below the screen while this page shows.
    tide::placeTabBars(this, tide::kTabBarBelowScreen);
    // Paired with endLogPageView in viewWillDisappear, so each appearance is logged as one page
    // view.
    tide::AnalyticsKit::beginLogPageView(kPageName);
}

void HotAndHistoryVC::viewDidAppear(bool animated)
{
    tide::ViewController::viewDidAppear(animated);
    // The lists are made on the first appearance; createLists returns at once on later ones.
    createLists();
}

void HotAndHistoryVC::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
}
