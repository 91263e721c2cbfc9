/*
 * Builds the settings screen as a fixed vertical stack of section headers, cells and footers, and
 * keeps the cells by section so each one can be found again. cellForRowAtIndexPath serves both the
 * first build and every later refresh. On a refresh it reconfigures the stored cell from the key
 * store and the keychain. Every change is written with a done callback that moves to the main
 * thread, shows an alert or runs a follow-up, and then refreshes every live settings page through
 * the static shownPages list. While a write is pending, the matching switch is disabled and the
 * matching threshold row shows the saving text.
 */
#include "app/SettingTableViewController.h"

#include "app/AppDelegate.h"
#include "app/LogCategories.h"
#include "app/SettingFlowView.h"
#include "app/SettingPageView.h"
#include "app/SettingRemindTableViewCell.h"
#include "app/SettingTableViewCell.h"
#include "app/TabBarPlacement.h"
#include "common/NSStringAddition.h"
#include "common/PushedPage.h"
#include "common/UIColorColorHex.h"
#include "platform/disk/CredentialStore.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/threads/MainThread.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Switch.h"
#include "platform/ui/View.h"
#include "service/ChargePortModels.h"
#include "service/MyKeyChainHelper.h"
#include "service/UserFlowUsagePortModels.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"
#include "store/UserFlowUsageDatas.h"
#include "store/UsersActionsDatas.h"

#include <QLabel>
#include <QLoggingCategory>

namespace {

const QString kPageName = QStringLiteral("SettingTableViewController");
// Reuse identifiers: the first is used for section 0's switch cells and the second for section 1's
// threshold cells.
const QString kSwitchCell = QStringLiteral("cell");
const QString kRemindCell = QStringLiteral("cell1");

// Builds a light grey band with no parent, at the given width and the header height. It serves as
// both header and footer, since both heights are 20.
QWidget *sectionBand(qreal width)
{
    auto *band = new QWidget;
    tide::setFrame(band, QRectF(0, 0, width, SettingTableViewController::kHeaderHeight));
    tide::setBackgroundColor(band, UIColorColorHex::colorWithHexString(QStringLiteral("#f5f5f5")));
    return band;
}

} // namespace

SettingTableViewController::SettingTableViewController(QObject *parent)
    : tide::ViewController(parent)
{
    setTitle(QStringLiteral("设置"));
    // Registers the page so that a write finished from any page refreshes this one too. The list
    // holds QPointers, so a destroyed page drops out instead of dangling.
    shownPages().append(this);
}

SettingTableViewController::~SettingTableViewController() = default;

// ---- Screen ----

void SettingTableViewController::viewDidLoad()
{
    tide::addPushedPageChrome(this, {.title = QStringLiteral("设置")});
    tide::setBackgroundColor(view(), Qt::white);
    buildTable();
}

void SettingTableViewController::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    // The screen is pushed, so the program's own tab bar is moved just below the screen.
    tide::placeTabBars(this, tide::kTabBarBelowScreen);
    // This page view begins here and is closed in viewWillDisappear. Each appearance also counts
    // as one visit in the usage table.
    tide::AnalyticsKit::beginLogPageView(kPageName);
    storeUsersActionInDBWithViewCode(kViewCode);
}

void SettingTableViewController::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
}

// ---- Table ----

void SettingTableViewController::buildTable()
{
    // Rows are stacked from y 0. With 20-point bands and 46-point rows, section 0 has its header
    // at 0, rows at 20 and 66 and its footer at 112. Section 1 follows with its header at 132,
    // rows at 152 and 198 and its footer at 244, for a total height of 264.
    const QSize screen = tide::DeviceInfo::screenSize();
    m_tableView = new QWidget;
    tide::setBackgroundColor(m_tableView, Qt::white);
    tide::setFrame(m_tableView, QRectF(0, 0, screen.width(), screen.height()));
    tide::addSubview(view(), m_tableView);

    // Clearing m_cells makes cellAt return null during this pass, so cellForRowAtIndexPath creates
    // every cell fresh.
    m_cells.clear();
    qreal y = 0;
    for (int section = 0; section < numberOfSectionsInTableView(); ++section) {
        QWidget *header = viewForHeaderInSection(section);
        tide::setFrame(header, QRectF(0, y, screen.width(), heightForHeaderInSection(section)));
        tide::addSubview(m_tableView, header);
        y += heightForHeaderInSection(section);
        // The section's list must exist before its rows are appended below. cellAt still returns
        // null for each new row, because the row index is not yet within the list's size.
        m_cells.append(QList<QPointer<SettingTableCell>>());
        for (int row = 0; row < numberOfRowsInSection(section); ++row) {
            SettingTableCell *cell = cellForRowAtIndexPath(section, row);
            tide::setFrame(cell, QRectF(0, y, screen.width(), heightForRowAtIndexPath(section, row)));
            tide::addSubview(m_tableView, cell);
            // section and row are captured by value, so each cell's tap selects its own index
            // path.
            connect(cell, &SettingTableCell::tapped, this, [this, section, row] { selectRow(section, row); });
            m_cells[section].append(cell);
            y += heightForRowAtIndexPath(section, row);
        }
        QWidget *footer = viewForFooterInSection(section);
        tide::setFrame(footer, QRectF(0, y, screen.width(), heightForFooterInSection(section)));
        tide::addSubview(m_tableView, footer);
        y += heightForFooterInSection(section);
    }
}

QWidget *SettingTableViewController::viewForHeaderInSection(int)
{
    return sectionBand(tide::DeviceInfo::screenSize().width());
}

// Only section 0's footer carries the note about automatic login, a 20-point line starting 20
// points from the left. Section 1's footer is a plain band.
QWidget *SettingTableViewController::viewForFooterInSection(int section)
{
    const qreal width = tide::DeviceInfo::screenSize().width();
    QWidget *band = sectionBand(width);
    if (section == 0) {
        auto *note = new QLabel(QStringLiteral("关闭后下次登录将不再自动登录"));
        note->setTextFormat(Qt::PlainText);
        note->setFont(tide::Fonts::system(12));
        note->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        note->setStyleSheet(QStringLiteral("color: gray; background: transparent;"));
        tide::setFrame(note, QRectF(20, 0, width - 20, 20));
        tide::addSubview(band, note);
    }
    return band;
}

// Out-of-range indices return null, including the (-1, -1) used for no selection. So does a slot
// whose cell has been deleted, since the QPointer has gone null.
SettingTableCell *SettingTableViewController::cellAt(int section, int row) const
{
    if (section < 0 || section >= m_cells.size() || row < 0 || row >= m_cells[section].size())
        return nullptr;
    return m_cells[section][row];
}

// A refresh passes the existing cell, which is reconfigured in place. A missing cell, or one of
// the wrong type, is replaced by a new one.
SettingTableCell *SettingTableViewController::cellForRowAtIndexPath(int section, int row)
{
    SettingTableCell *reused = cellAt(section, row);
    if (section == 0) {
        auto *cell = qobject_cast<SettingTableViewCell *>(reused);
        if (!cell)
            cell = new SettingTableViewCell(kSwitchCell);
        cell->setSelectionStyle(SettingTableCell::SelectionStyleNone);
        tide::Switch *toggle = cell->smallSwitch();
        // Drops this page's earlier connection first. Without this, each refresh would add one
        // more connection, and a single flip would call the slot several times.
        disconnect(toggle, &tide::Switch::valueChanged, this, nullptr);
        if (row == 0) {
            cell->titleLabel()->setText(QStringLiteral("流量实时提醒"));
            // On unless stored off. The value shown is stored as the cell is
            // made, unless a flip of it is still on its way to the disk;
            // once it has been written, or not (a full disk: the switch
            // shows what is stored, on all the same), the pages show what
            // is stored, which takes the switch out of its dimmed wait.
            const bool on = BVEncryptionKeyStore::stored(tide::keys::realTimes) != QStringLiteral("0");
            toggle->setOn(on, false);
            // reused is null only on the build pass, since buildTable clears m_cells first, so
            // refreshes never repeat this write.
            if (!reused && !isWaitingForDisk(0))
                BVEncryptionKeyStore::store(on ? QStringLiteral("1") : QStringLiteral("0"), tide::keys::realTimes,
                                            whenStored());
            // The connection is made only after setOn, so putting the stored value on the switch
            // cannot reach changeRealTimes even if setOn emits valueChanged.
            connect(toggle, &tide::Switch::valueChanged, this, &SettingTableViewController::changeRealTimes);
        } else {
            cell->titleLabel()->setText(QStringLiteral("自动登录"));
            toggle->setOn(ifLoginUser(), true);
            connect(toggle, &tide::Switch::valueChanged, this, &SettingTableViewController::changeLoginUser);
        }
        // A switch whose last flip is not yet on the disk waits, dimmed,
        // until it is.
        toggle->setEnabled(!isWaitingForDisk(row));
        return cell;
    }

    // Section 1: row 0 is the balance threshold and row 1 is the data threshold.
    auto *cell = qobject_cast<SettingRemindTableViewCell *>(reused);
    if (!cell)
        cell = new SettingRemindTableViewCell(kRemindCell);
    cell->setDisclosureIndicator(true);
    // Gray selection is set again on every refresh, which undoes the None style that
    // didSelectRowAtIndexPath sets while reminders are off.
    cell->setSelectionStyle(SettingTableCell::SelectionStyleGray);
    cell->titleLabel()->setText(row == 0 ? QStringLiteral("余额不足提醒充值") : QStringLiteral("剩余流量不足提醒"));
    cell->numberLabel()->setText(thresholdText(row));
    return cell;
}

// The data row waits on either of its two keys, since settingFlowSave writes both of them in one
// write.
QString SettingTableViewController::thresholdText(int row)
{
    // A threshold shows as set once it is on the disk; until then it says
    // it is being saved.
    const bool waiting = row == 0 ? BVEncryptionKeyStore::isWaitingForDisk(tide::keys::usePageNow)
                                  : (BVEncryptionKeyStore::isWaitingForDisk(tide::keys::useFlowNow)
                                     || BVEncryptionKeyStore::isWaitingForDisk(tide::keys::useFlowType));
    if (waiting)
        return kSaving;
    if (row == 0) {
        const tide::Text pages = BVEncryptionKeyStore::stored(tide::keys::usePageNow);
        // An absent or empty value shows the default "10元". A stored "30" shows "30元".
        return NSStringAddition::isEmpty(pages) ? QStringLiteral("10元") : *pages + "元";
    }
    const tide::Text type = BVEncryptionKeyStore::stored(tide::keys::useFlowType);
    const tide::Text flow = BVEncryptionKeyStore::stored(tide::keys::useFlowNow);
    // An absent or empty unit shows "10MB" whatever number is stored.
    if (NSStringAddition::isEmpty(type))
        return QStringLiteral("10MB");
    // When the unit equals SettingFlowView::kMB, a stored "50" shows "50MB"; any other unit shows
    // "50%". An absent number gives an empty string.
    if (tide::intValue(*type) == SettingFlowView::kMB)
        return flow ? *flow + "MB" : QString();
    return flow ? *flow + "%" : QString();
}

// Row 0's flip goes through the key store, and row 1's goes through the credential store under the
// keychain service name.
bool SettingTableViewController::isWaitingForDisk(int switchRow)
{
    return switchRow == 0 ? BVEncryptionKeyStore::isWaitingForDisk(tide::keys::realTimes)
                          : tide::CredentialStore::isWaitingForDisk(QString::fromLatin1(tide::keychain::rember));
}

// Runs cellForRowAtIndexPath again for every live cell and ignores the returned pointer, since the
// existing cell is updated in place. Before the view has loaded, m_cells is empty and nothing
// happens.
void SettingTableViewController::showStoredValues()
{
    for (int section = 0; section < m_cells.size(); ++section)
        for (int row = 0; row < m_cells[section].size(); ++row)
            if (m_cells[section][row])
                cellForRowAtIndexPath(section, row);
}

tide::DiskWriter::Done SettingTableViewController::whenSaved(std::function<void()> written)
{
    // The writer's message is ignored. All the work is posted to the main thread, so widgets are
    // touched only there, whichever thread the writer calls back on.
    return [written = std::move(written)](bool ok, const QString &) {
        tide::MainThread::post([ok, written] {
            // On failure the follow-up is skipped and only the alert shows. Both outcomes then
            // refresh, so the rows return to what is on the disk.
            if (!ok) {
                auto *alert = new tide::AlertView(QStringLiteral("温馨提示："), kSaveFailed, QStringLiteral("确定"));
                alert->show();
            } else if (written) {
                written();
            }
            showStoredValuesOnEveryPage();
        });
    };
}

tide::DiskWriter::Done SettingTableViewController::whenStored()
{
    // The result is ignored: no alert, just a refresh once the write has finished either way.
    return [](bool, const QString &) { tide::MainThread::post(showStoredValuesOnEveryPage); };
}

// This is static, so a write started on one page also refreshes other live settings pages in the
// list.
void SettingTableViewController::showStoredValuesOnEveryPage()
{
    // Every settings page shows what is on the disk now: the new value, or
    // after a failed write the one there was.
    for (const QPointer<SettingTableViewController> &page : shownPages())
        if (page)
            page->showStoredValues();
}

// Uses a function-local static list. Each call removes destroyed pages before returning, so
// entries from earlier visits do not pile up.
QList<QPointer<SettingTableViewController>> &SettingTableViewController::shownPages()
{
    static QList<QPointer<SettingTableViewController>> pages;
    pages.removeAll(nullptr);
    return pages;
}

void SettingTableViewController::selectRow(int section, int row)
{
    // Clears the earlier highlight first. With nothing selected, m_selected is (-1, -1) and cellAt
    // returns null.
    if (SettingTableCell *previous = cellAt(m_selected.first, m_selected.second))
        previous->setSelected(false);
    m_selected = {section, row};
    if (SettingTableCell *cell = cellAt(section, row))
        cell->setSelected(true);
    didSelectRowAtIndexPath(section, row);
}

void SettingTableViewController::didSelectRowAtIndexPath(int section, int row)
{
    // Only section 1 opens anything. Section 0's rows just get highlighted and then cleared after
    // the delay.
    if (section == 1) {
        auto *cell = qobject_cast<SettingRemindTableViewCell *>(cellAt(section, row));
        // The thresholds open while the real-time reminders are on, as the
        // switch shows them: on unless stored off.
        if (BVEncryptionKeyStore::stored(tide::keys::realTimes) != QStringLiteral("0")) {
            // Recorded before the window check, so remindCell() names the tapped row even when no
            // dialog could be shown.
            m_remindCell = cell;
            // The dialog lies over the whole window, its dimming over the
            // navigation bar and the bottom of the screen as well, so that
            // nothing below it takes a touch while it is open.
            if (QWidget *window = tide::keyWindow()) {
                const QRectF frame = tide::bounds(window);
                QWidget *dialog = nullptr;
                if (row == 0) {
                    auto *page = new SettingPageView(frame);
                    page->setDelegate(this);
                    dialog = page;
                } else {
                    auto *flow = new SettingFlowView(frame);
                    flow->setDelegate(this);
                    dialog = flow;
                }
                tide::addSubview(window, dialog);
                dialog->raise();
            }
        } else if (cell) {
            cell->setSelectionStyle(SettingTableCell::SelectionStyleNone);
        }
    }
    // Runs after every tap, whatever the section or outcome, and clears whichever row is selected
    // at that time.
    tide::Scheduler::instance().after(kDeselectDelayMs, this, [this] { deselect(); });
}

void SettingTableViewController::deselect()
{
    if (SettingTableCell *cell = cellAt(m_selected.first, m_selected.second))
        cell->setSelected(false);
    m_selected = {-1, -1};
}

// ---- Switches ----

bool SettingTableViewController::ifLoginUser() const
{
    // Only a stored "1" counts as on. An absent value or any other text reads as off.
    return MyKeyChainHelper::getValueWithService(QString::fromLatin1(tide::keychain::rember)) == QStringLiteral("1");
}

// The refresh right after the save call lets the switch show its pending state until whenSaved
// refreshes again.
void SettingTableViewController::changeLoginUser(bool remember)
{
    MyKeyChainHelper::saveValue(remember ? QStringLiteral("1") : QStringLiteral("0"),
                                QString::fromLatin1(tide::keychain::rember), whenSaved());
    showStoredValues();
}

void SettingTableViewController::changeRealTimes(bool on)
{
    // The app delegate or its timer may be missing, so the timer changes are skipped then and only
    // the write happens.
    AppDelegate *app = AppDelegate::sharedDelegate();
    tide::Timer *timer = app ? app->timer() : nullptr;
    // Turning on writes first and then sets the timer's fire date to the distant past. Turning off
    // sets it to the distant future first and then writes. The timer change is made whether or not
    // the write later succeeds.
    if (on) {
        BVEncryptionKeyStore::store(QStringLiteral("1"), tide::keys::realTimes, whenSaved());
        if (timer)
            timer->setFireDateDistantPast();
    } else {
        if (timer)
            timer->setFireDateDistantFuture();
        BVEncryptionKeyStore::store(QStringLiteral("0"), tide::keys::realTimes, whenSaved());
    }
    showStoredValues();
}

// ---- Thresholds ----

void SettingTableViewController::pageSaveWithPages(const QString &pages)
{
    // The row says the threshold is being saved until it is on the disk;
    // the portal's figures are then asked for and tested against it.
    BVEncryptionKeyStore::store(pages, tide::keys::usePageNow, whenSaved(&SettingTableViewController::runPageTests));
    // Refreshes at once so the balance row shows the saving text. runPageTests runs only after a
    // successful write.
    showStoredValues();
}

void SettingTableViewController::settingFlowSave(const QString &value, int andType)
{
    // The threshold and its unit go to the disk in one write.
    BVEncryptionKeyStore::storeKeysForeEncryption(
        {{value, QString::fromLatin1(tide::keys::useFlowNow)},
         {QString::number(andType), QString::fromLatin1(tide::keys::useFlowType)}},
        whenSaved([] {
            // After a successful write, the data figures are requested. On success the main
            // package is picked from the result, and the tests run on either outcome.
            UserFlowUsagePortModels::userFlowUsageFlowWithSuccess(
                [](const UserFlowAll &all) {
                    qCDebug(lcSettings) << "-----请求流量数据，并且存到本地 success";
                    UserFlowUsageDatas::getMainMealfromMeals(all.pltems);
                    runFlowTests();
                },
                [](const QString &, const QString &) { runFlowTests(); }, 1);
        }));
    showStoredValues();
}

void SettingTableViewController::runPageTests()
{
    // Both outcomes set the same flag and send the same notification; only the log line differs.
    auto test = [](bool success) {
        qCDebug(lcSettings) << (success ? "请求余额数据，并且存到本地 success" : "请求余额数据，并且存到本地 failure");
        if (AppDelegate *app = AppDelegate::sharedDelegate()) {
            app->setflag(1, 1);
            app->SendPageNotification();
        }
    };
    ChargePortModels::userWithSuccess([test](const ChargePortDatas &) { test(true); },
                                      [test](const QString &) { test(false); });
}

void SettingTableViewController::runFlowTests()
{
    AppDelegate *app = AppDelegate::sharedDelegate();
    // With no app delegate, nothing is flagged or tested.
    if (!app)
        return;
    app->setflag(0, 1);
    app->SendFlowNotification();
    // A missing key is read as an empty string. The notification fires only when the new figure is
    // strictly greater than the last, so equal figures do not fire it.
    const float beyondNew =
        tide::floatValue(BVEncryptionKeyStore::stored(tide::keys::beyondFlownew).value_or(QString()));
    const float beyondLast =
        tide::floatValue(BVEncryptionKeyStore::stored(tide::keys::beyondFlowlast).value_or(QString()));
    if (beyondNew > beyondLast)
        app->beyondFlowNotificaition();
}

// ---- Usage statistics ----

void SettingTableViewController::storeUsersActionInDBWithViewCode(const QString &viewCode)
{
    // Every row whose function id matches is rewritten with its click count plus one, so "4"
    // becomes "5", and the current time.
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    const QString now = NSStringAddition::getnowTimewithYMDHMS();
    bool matched = false;
    // A failed query is treated as an empty table, so the visit is inserted as a new row with a
    // count of 1.
    for (const UsersActionsDatas &row : db.queryuserActionsTable().value_or(QList<UsersActionsDatas>())) {
        if (row.cfunidData != viewCode)
            continue;
        matched = true;
        UsersActionsDatas updated;
        updated.cfunidData = viewCode;
        updated.clicksData = QString::number(tide::intValue(row.clicksData.value_or(QString())) + 1);
        updated.ceneratedateData = now;
        db.updateDataWithuserActionsData(updated);
    }
    // A new row starts at a count of "1" with the current time.
    if (!matched) {
        UsersActionsDatas inserted;
        inserted.cfunidData = viewCode;
        inserted.clicksData = QStringLiteral("1");
        inserted.ceneratedateData = now;
        db.insertDataWithuserActionsData(inserted);
    }
}
