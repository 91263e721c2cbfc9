/*
 * Builds the share and invite page in viewDidLoad: a top part with a gift heading, the invitation
 * text, the share bar and a segment control, and below it two ShareTableViews. The tables are
 * filled from setters that may run before or after the view loads, and each setter reloads its
 * table only when that table exists. Ranking rows sit in an optional list that placeRankingRows
 * writes by place, so the first page and each further page requested from m_beginNumSpeadrank
 * overwrite or extend the same places. The ranking table counts one extra top row when the
 * subscriber's own rank number is non-empty, and rankingCell shifts its indices to match. A
 * counter of pending invite-code submissions decides when the progress HUD is shown and hidden.
 */
#include "usercentre/MeShareViewController.h"

#include "app/TabBarPlacement.h"
#include "common/InvateAndRankSeg.h"
#include "common/NSStringAddition.h"
#include "common/PushedPage.h"
#include "common/UIColorColorHex.h"
#include "common/UIImageAddtion.h"
#include "platform/Settings.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/CharWrapLabel.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "service/ExpendRankingModels.h"
#include "service/MyExpendRankPortModels.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"
#include "usercentre/GetSharePatform.h"
#include "usercentre/InvateCode.h"
#include "usercentre/LogCategories.h"
#include "usercentre/ShareTableView.h"
#include "usercentre/SpreadRankCell.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace {

// The same key is passed to the analytics begin and end calls, so both report one page view.
const QString kPageName = QStringLiteral("MeShareViewController");
// Every ranking request sends this rank type, both the own-rank one and the page ones.
const QString kRankType = QStringLiteral("1");
// The footer stops refreshing after this delay whether or not the page's reply has come.
constexpr qint64 kFooterEndMs = 2000;

// The parent may be null; the caller then adds the label to a view itself.
QLabel *plainLabel(QWidget *parent, const QFont &font, const QColor &colour)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

} // namespace

MeShareViewController::MeShareViewController(QObject *parent)
    : tide::ViewController(parent)
{
    setTitle(QStringLiteral("分享给朋友"));
}

MeShareViewController::~MeShareViewController() = default;

// ---------------------------------------------------------------- texts

QString MeShareViewController::pageText(const QString &invitationCode, const QString &downloadAddress)
{
    return QStringLiteral("分享潮汐助手下载链接，可参与优惠活动。    详情请关注精彩推荐促销活动。  我的邀请码：%1 。下载地址：%2")
        .arg(invitationCode, downloadAddress);
}

QString MeShareViewController::shareText()
{
    return QStringLiteral("我装了云泽潮汐助手，能帮我实时查询流量，很好用，推荐你也试试！");
}

QPixmap MeShareViewController::shareImage()
{
    // The QR symbol is made at size 300 from the store page address; when that gives a null image,
    // the bundled QR picture is used instead.
    const QImage qr = UIImageAddtion::qrImageWithString(tide::Settings::instance().storePageUrl().toString(), 300);
    if (qr.isNull())
        return tide::imageNamed(QStringLiteral("cxzs_qrcode.png"));
    return QPixmap::fromImage(qr);
}

// ---------------------------------------------------------------- inputs

int MeShareViewController::heldPagesEnd() const
{
    const int held = m_speadRankArray ? int(m_speadRankArray->size()) : 0;
    // Rounds the held count up to a whole number of pages. For example, with kPageSize 10, 23 rows
    // give (23 + 9) / 10 * 10 = 30, 20 rows give 20, and no list gives 0.
    return (held + kPageSize - 1) / kPageSize * kPageSize;
}

// The value is clamped to 0 through heldPagesEnd(). With 23 rows held, 50 becomes 30 and -5
// becomes 0.
void MeShareViewController::setBeginNumSpeadrank(int value)
{
    // The next page starts at most right after the pages held.
    m_beginNumSpeadrank = qBound(0, value, heldPagesEnd());
}

const QList<expendRankDatas> &MeShareViewController::SpeadRankArray() const
{
    // While no ranking has arrived, callers still get a valid reference, to this empty list.
    static const QList<expendRankDatas> none;
    return m_speadRankArray ? *m_speadRankArray : none;
}

const QList<MySpreadDatas> &MeShareViewController::MYSpeadArray() const
{
    static const QList<MySpreadDatas> none;
    return m_mySpeadArray ? *m_mySpeadArray : none;
}

void MeShareViewController::placeRankingRows(int begin, const QList<expendRankDatas> &rows)
{
    // The first page to arrive, of whatever begin, creates the list.
    if (!m_speadRankArray)
        m_speadRankArray.emplace();
    QList<expendRankDatas> &held = *m_speadRankArray;
    // A page fills its own places: a late first page does not drop the pages
    // appended after it, and a page asked for twice is not shown twice.
    begin = qBound(0, begin, int(held.size()));
    // Row i goes to place begin + i: it overwrites a held row when there is one and is appended
    // otherwise. With 15 held, a page of 10 at begin 10 overwrites places 10 to 14 and appends 5,
    // giving 20. A begin of 30 is clamped to 15, so no gap is left.
    for (int i = 0; i < rows.size(); ++i) {
        if (begin + i < held.size())
            held[begin + i] = rows.at(i);
        else
            held.append(rows.at(i));
    }
}

void MeShareViewController::setSpeadRankArray(const QList<expendRankDatas> &rows)
{
    // Writing at place 0 replaces the first rows and keeps any later pages already held.
    placeRankingRows(0, rows);
    reloadRanking();
}

void MeShareViewController::setMYSpeadArray(const QList<MySpreadDatas> &rows)
{
    // Unlike the ranking, the invitations are replaced as a whole.
    m_mySpeadArray = rows;
    reloadInvitations();
}

void MeShareViewController::setMyExpendRank(const MyExpendRankDatas &rank)
{
    // The own rank decides whether the ranking table shows its extra top row, so the table is
    // reloaded.
    m_myExpendRank = rank;
    reloadRanking();
}

void MeShareViewController::setShowTag(int tag)
{
    if (tag == m_showTag)
        return;
    m_showTag = tag;
    // Before the tables exist, only the tag is stored. Note that viewDidLoad sets it again, from
    // the segment control's selection.
    if (!isViewLoaded() || !m_speadRankTable || !m_mySpeadTable)
        return;
    // Tag 1 shows the invitations; any other value shows the ranking.
    if (tag == 1) {
        m_speadRankTable->hide();
        m_mySpeadTable->show();
        reloadInvitations();
    } else {
        m_mySpeadTable->hide();
        m_speadRankTable->show();
        reloadRanking();
    }
}

// ---------------------------------------------------------------- building

void MeShareViewController::viewDidLoad()
{
    m_showTag = 0;
    m_backGroundView =
        tide::addPushedPageChrome(this, {.title = QStringLiteral("分享给朋友"), .background = true}).background;

    // The right navigation item shows the QR picture in its normal and selected states and calls
    // share, as the bar's share button does.
    m_shareIcon = new tide::Button;
    m_shareIcon->resize(27, 27);
    const QPixmap qrIcon = tide::imageNamed(QStringLiteral("cxzs_qrcode.png"));
    m_shareIcon->setImage(qrIcon, tide::Button::Normal);
    m_shareIcon->setImage(qrIcon, tide::Button::Selected);
    m_shareIcon->setAccessibleName(QStringLiteral("分享"));
    connect(m_shareIcon, &QAbstractButton::clicked, this, &MeShareViewController::share);
    navigationItem()->setRightItem(m_shareIcon);

    // The top part comes first: the segment lies at y 170, and the tables start below it at y 214.
    buildTopPart();
    buildTables();
}

void MeShareViewController::buildTopPart()
{
    auto *gift = new tide::ImageView(tide::imageNamed(QStringLiteral("libao.png")));
    tide::setFrame(gift, QRectF(20, 10, 24.5, 27));
    tide::addSubview(view(), gift);

    QLabel *heading = plainLabel(nullptr, tide::Fonts::boldSystem(17), Qt::black);
    heading->setText(QStringLiteral("分享优惠活动"));
    tide::setFrame(heading, QRectF(54.5, 10, 150, 27));
    tide::addSubview(view(), heading);

    // The invitation code is derived from the value stored under userKey.
    const QString code = NSStringAddition::getExpendCodeFromIPhoneNumber(
        tide::formatObject(BVEncryptionKeyStore::stored(tide::keys::userKey)));
    auto *text = new tide::CharWrapLabel;
    text->setTextFormat(Qt::PlainText);
    text->setFont(tide::Fonts::system(14));
    QPalette pal = text->palette();
    pal.setColor(QPalette::WindowText, UIColorColorHex::colorWithHexString(QStringLiteral("#4a4a4a")));
    text->setPalette(pal);
    text->setWordWrap(true);
    text->setText(pageText(code, tide::Settings::instance().storePageUrl().toString()));
    tide::setFrame(text, QRectF(15, 20, 290, 120));
    tide::addSubview(view(), text);
    m_pageText = text;

    m_middlebtns = new tide::ImageView(tide::imageNamed(QStringLiteral("sharebar.png")));
    tide::setFrame(m_middlebtns, QRectF(15, 130, 291, 36));
    tide::setUserInteractionEnabled(m_middlebtns, true);
    tide::addSubview(view(), m_middlebtns);
    // The 291-wide bar is split into two 145.5-wide buttons without images, share on the left and
    // invite code on the right; the bar picture shows both.
    const qreal half = 291 / 2.0;
    m_nowShare = new tide::Button(m_middlebtns);
    m_nowShare->setObjectName(QStringLiteral("nowShare"));
    m_nowShare->setAccessibleName(QStringLiteral("分享"));
    tide::setFrame(m_nowShare, QRectF(0, 0, half, 36));
    connect(m_nowShare, &QAbstractButton::clicked, this, &MeShareViewController::share);
    m_yaoqingma = new tide::Button(m_middlebtns);
    m_yaoqingma->setObjectName(QStringLiteral("yaoqingma"));
    m_yaoqingma->setAccessibleName(QStringLiteral("输入邀请码"));
    tide::setFrame(m_yaoqingma, QRectF(half, 0, half, 36));
    connect(m_yaoqingma, &QAbstractButton::clicked, this, &MeShareViewController::openInvitation);
    // When the stored flag is "1", the invite button is removed at once; YiChuJuHua checks the
    // same flag again after each submission.
    if (BVEncryptionKeyStore::stored(tide::keys::isHasedYaoQing) == QStringLiteral("1"))
        hideInviteButton();

    m_segment = new InvateAndRankSeg(QRectF(0, 170, 320, 36),
                                     {QStringLiteral("Paihang1.png"), QStringLiteral("myyaoqing1.png")},
                                     {QStringLiteral("Paihang.png"), QStringLiteral("myyaoqing.png")});
    m_segment->setNamesImage(QStringLiteral("bianKuang.png"));
    // Each segment change becomes the show tag, which swaps the visible table.
    m_segment->setControlEventBlock([this](int index, InvateAndRankSeg *) { setShowTag(index); });
    tide::addSubview(view(), m_segment);
    // The tag follows the segment's first selection, overriding the 0 set at the start of
    // viewDidLoad.
    m_showTag = m_segment->selectedSegmentIndex();
}

void MeShareViewController::buildTables()
{
    const QSize screen = tide::DeviceInfo::screenSize();
    // The tables run from y 214 down to V. A screen 568 high gives V = 504 and tables 290 high.
    const qreal V = screen.height() - 44 - 20;
    m_speadRankTable = new ShareTableView(QRectF(0, 214, 320, V - 214));
    m_speadRankTable->setHeaderTitles({QStringLiteral("光荣榜"), QStringLiteral("手机号码"), QStringLiteral("邀请人数")});
    // The ranking count comes from rankingRowCount, which includes the own-rank row.
    m_speadRankTable->setDataSource([this] { return rankingRowCount(); }, [this](int row) { return rankingCell(row); });
    m_mySpeadTable = new ShareTableView(QRectF(0, 214, 320, V - 214));
    m_mySpeadTable->setHeaderTitles({QStringLiteral("手机号码"), QStringLiteral("邀请状态"), QStringLiteral("邀请描述")});
    // The invitation count is 0 until setMYSpeadArray has run.
    m_mySpeadTable->setDataSource([this] { return m_mySpeadArray ? int(m_mySpeadArray->size()) : 0; },
                                  [this](int row) { return invitationCell(row); });
    // The invitation table is added hidden and the ranking table shown, matching tag 0. Both
    // reloads pick up any data set before the view loaded.
    tide::addSubview(view(), m_mySpeadTable);
    m_mySpeadTable->hide();
    tide::addSubview(view(), m_speadRankTable);
    reloadRanking();
    reloadInvitations();

    // The page's own first loads.
    QPointer<MeShareViewController> self(this);
    // The QPointer keeps a late reply from touching a destroyed page. Only the last entry of the
    // list is used; an empty list or a failure leaves the own rank unchanged.
    MyExpendRankPortModels::MyExpendRanWithRankType(
        kRankType,
        [self](const QList<MyExpendRankDatas> &list) {
            if (self && !list.isEmpty())
                self->setMyExpendRank(list.last());
        },
        [](const QString &) {});
    // The first page is asked for as places "0" to kPageSize, and the reply is written at place 0.
    ExpendRankingModels::ExpendRankingeWithRankType(
        kRankType, QStringLiteral("0"), tide::cformat("%d", kPageSize),
        [self](const QList<expendRankDatas> &rows) {
            if (self)
                self->setSpeadRankArray(rows);
        },
        [](const QString &) {});

    // Paging by pulling up; one further page is tried as soon as the page
    // shows.
    m_footer = new tide::RefreshFooter(m_speadRankTable->scrollView());
    // Each pull-up asks for the next page and ends refreshing after kFooterEndMs. The footer is
    // held by a QPointer, so a deleted footer is not touched, and the delayed call is tied to this
    // page.
    m_footer->setRefreshingAction([this] {
        loadNextRankingPage();
        QPointer<tide::RefreshFooter> footer = m_footer;
        tide::Scheduler::instance().after(kFooterEndMs, this, [footer] {
            if (footer)
                footer->endRefreshing();
        });
    });
    // At this point ranking rows are held only when a setter ran before the view loaded; otherwise
    // loadNextRankingPage returns at its guard.
    m_footer->beginRefreshing();
}

void MeShareViewController::loadNextRankingPage()
{
    // With no list, or one row or fewer, nothing is requested.
    if (!m_speadRankArray || m_speadRankArray->size() <= 1)
        return;
    // Begin is copied so the reply writes where it asked, even if m_beginNumSpeadrank changes in
    // the meantime.
    const int begin = m_beginNumSpeadrank;
    QPointer<MeShareViewController> self(this);
    // The range is sent as decimal strings, for example "10" and "20".
    ExpendRankingModels::ExpendRankingeWithRankType(
        kRankType, tide::cformat("%d", begin), tide::cformat("%d", begin + kPageSize),
        [self, begin](const QList<expendRankDatas> &rows) {
            // An empty reply leaves the index as it is, so the next pull-up asks for the same page
            // again.
            if (!self || rows.isEmpty())
                return;
            self->placeRankingRows(begin, rows);
            // qMax keeps the index from moving back when replies come out of order: if the page at
            // 20 arrives before the one at 10, the index stays at 30.
            self->m_beginNumSpeadrank = qMax(self->m_beginNumSpeadrank, begin + kPageSize);
            self->reloadRanking();
        },
        [](const QString &) {});
}

void MeShareViewController::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    // The tab bars are placed below the screen while this page shows, and the analytics page view
    // opened here is closed in viewWillDisappear.
    tide::placeTabBars(this, tide::kTabBarBelowScreen);
    tide::AnalyticsKit::beginLogPageView(kPageName);
}

void MeShareViewController::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
}

// ---------------------------------------------------------------- rows

int MeShareViewController::rankingRowCount() const
{
    if (!m_speadRankArray)
        return 0;
    // Ten held rows plus a non-empty own rank number give 11 table rows.
    const bool own = !NSStringAddition::isEmpty(m_myExpendRank.ranknoData);
    return int(m_speadRankArray->size()) + (own ? 1 : 0);
}

QWidget *MeShareViewController::rankingCell(int row) const
{
    static const char *const medals[] = {"big_gun_one.png", "big_gun_two.png", "big_gun_three.png"};
    static const QString kRankID = QStringLiteral("SpeadRank");
    // A cell is reused by its identifier, and a new one is made when none is free.
    auto *cell = qobject_cast<SpreadRankCell *>(m_speadRankTable->dequeueReusableCell(kRankID, row));
    if (!cell) {
        cell = new SpreadRankCell;
        ShareTableView::setReuseIdentifier(cell, kRankID);
    }
    // A reused row shows no medal of the row it showed before.
    delete cell->findChild<tide::ImageView *>(QStringLiteral("medal"));
    const bool own = !NSStringAddition::isEmpty(m_myExpendRank.ranknoData);
    // Row 0 shows the own rank, with the stored user key passed through
    // MarkSomeSubstringFromAnPhoneNumber.
    if (own && row == 0) {
        cell->paiMingLabel()->setText(m_myExpendRank.ranknoData);
        cell->haoMaLabel()->setText(
            NSStringAddition::MarkSomeSubstringFromAnPhoneNumber(BVEncryptionKeyStore::stored(tide::keys::userKey)));
        cell->yaoQingRenShuLabel()->setText(m_myExpendRank.totalnum);
        return cell;
    }
    // With the own row shown, table row 3 shows ranking place 2, the third medal. Places below 3
    // get a medal and an empty rank text.
    const int index = own ? row - 1 : row;
    const expendRankDatas &data = m_speadRankArray->at(index);
    if (index < 3) {
        auto *medal = new tide::ImageView(tide::imageNamed(QString::fromLatin1(medals[index])), cell);
        medal->setObjectName(QStringLiteral("medal"));
        // The medal is placed at x 40, over the rank column.
        tide::setFrame(medal, QRectF(40, 8, 18.5, 19));
        cell->paiMingLabel()->setText(QString());
    } else {
        cell->paiMingLabel()->setText(data.ranknoData);
    }
    cell->haoMaLabel()->setText(data.usertelData);
    cell->yaoQingRenShuLabel()->setText(data.spreadnumData);
    return cell;
}

QWidget *MeShareViewController::invitationCell(int row) const
{
    static const QString kInvitationID = QStringLiteral("MySpeadRank");
    auto *cell = qobject_cast<SpreadRankCell *>(m_mySpeadTable->dequeueReusableCell(kInvitationID, row));
    if (!cell) {
        cell = new SpreadRankCell;
        // Only a newly made cell gets the small font; a reused one already has it, because this
        // identifier is used only here.
        cell->useSmallFont();
        ShareTableView::setReuseIdentifier(cell, kInvitationID);
    }
    // The row is below the count that the data source took from this same list.
    const MySpreadDatas &data = m_mySpeadArray->at(row);
    cell->paiMingLabel()->setText(data.phonenoData);
    cell->haoMaLabel()->setText(data.stateData);
    cell->yaoQingRenShuLabel()->setText(data.statedescData);
    // The list size is logged each time a cell is filled.
    qCDebug(lcMe).noquote() << m_mySpeadArray->size();
    return cell;
}

void MeShareViewController::reloadRanking()
{
    if (m_speadRankTable)
        m_speadRankTable->reloadData();
}

void MeShareViewController::reloadInvitations()
{
    if (m_mySpeadTable)
        m_mySpeadTable->reloadData();
}

// ---------------------------------------------------------------- actions

void MeShareViewController::share()
{
    const QStringList platforms = GetSharePatform::getAllShrePlatForm();
    // With no usable platforms, no sheet is shown.
    if (platforms.isEmpty())
        return;
    // The sheet uses the app key read from the "kits/appKey" setting. Passing this as the delegate
    // makes the kit report to didFinishShareInViewController.
    tide::ShareKit::instance().presentSnsIconSheetView(view(), tide::Settings::instance().value("kits/appKey"),
                                                       shareText(), shareImage(), platforms, this);
}

void MeShareViewController::didFinishShareInViewController(const tide::ShareResponse &response)
{
    if (response.responseCode == tide::ShareResponse::Success) {
        const QStringList keys = response.data.keys();
        // The first key of the response data is logged as the platform name.
        qCDebug(lcMe).noquote() << QStringLiteral("share to sns name is %1").arg(keys.value(0));
        tide::AlertView::show(QString(), QStringLiteral("分享成功！"), QStringLiteral("确定"));
    } else {
        tide::AlertView::show(QString(), QStringLiteral("分享失败！"), QStringLiteral("确定"));
    }
}

void MeShareViewController::openInvitation()
{
    // The key window is used, or failing that the page view's window; the popup covers it from its
    // origin.
    QWidget *window = tide::keyWindow();
    if (!window)
        window = view()->window();
    // Over the whole window, as the page's full-screen view lies on the phone.
    auto *popup = new InvateCode(QRectF(QPointF(0, 0), QSizeF(window->size())));
    // The page becomes the popup's delegate and gets its submission calls, and the popup's text
    // field takes the focus.
    popup->setDelegate(this);
    tide::addSubview(window, popup);
    popup->raise();
    popup->pageTextField()->setFocus();
}

void MeShareViewController::hideInviteButton()
{
    // The bar picture is swapped for the single-button one.
    if (m_middlebtns)
        m_middlebtns->setImage(tide::imageNamed(QStringLiteral("ShareBarBtn.png")));
    if (m_yaoqingma) {
        m_yaoqingma->hide();
        m_yaoqingma->deleteLater();
        // Clearing the pointer makes later calls skip the button that is already removed.
        m_yaoqingma = nullptr;
    }
    // The bar now shows one share button, which the whole bar stands for.
    if (m_nowShare)
        tide::setFrame(m_nowShare, QRectF(0, 0, 291, 36));
}

void MeShareViewController::TianJiaJuhua(InvateCode *)
{
    // Every submission is counted, but a HUD is made only when none is showing; later calls only
    // raise the count.
    ++m_pendingSubmissions;
    if (m_HUD && m_HUD->isShowing())
        return;
    m_HUD = tide::ProgressHUD::showHUDAddedTo(view(), true);
    // The HUD removes itself on hide, so a new one is made for the next submission.
    m_HUD->setRemoveFromSuperViewOnHide(true);
}

void MeShareViewController::YiChuJuHua(InvateCode *)
{
    // The count never goes below 0, and the HUD is hidden only once every pending submission has
    // finished.
    m_pendingSubmissions = qMax(0, m_pendingSubmissions - 1);
    if (m_pendingSubmissions == 0 && m_HUD) {
        m_HUD->setMode(tide::ProgressHUD::CustomView);
        m_HUD->hide(true);
    }
    // The flag is read again after each submission, so a code accepted meanwhile removes the
    // invite button.
    if (BVEncryptionKeyStore::stored(tide::keys::isHasedYaoQing) == QStringLiteral("1"))
        hideInviteButton();
}
