#pragma once
// The settings screen: switches for the real-time data reminders and the
// automatic login, and the two reminder thresholds (balance in yuan, data in
// MB or percent). Made anew for every visit and pushed, animated, onto the
// opener's navigation stack. Every choice goes straight into the key store
// or the keychain, and shows as set once it is on the disk: until then a
// threshold's row says "保存中…" and a switch is dimmed and takes no touch.
// A choice the disk does not take (a full disk) brings an alert, and the
// page shows again what is stored. Once a threshold is on the disk, the
// page asks the portal for fresh figures and runs the matching reminder
// test.
//
// Two sections of two rows, 46 points each, with 20-point headers and
// footers:
//   0/0 "流量实时提醒"      switch, key store "realTimes"
//   0/1 "自动登录"          switch, keychain "com.brevond.app.rember"
//   1/0 "余额不足提醒充值"  "usePageNow" + "元", opens the balance dialog
//   1/1 "剩余流量不足提醒"  "useFlowNow" + "MB" or "%", opens the data dialog
#include "app/SettingFlowViewDelegate.h"
#include "app/SettingPageViewDelegate.h"
#include "app/SettingRemindTableViewCell.h"
#include "app/SettingTableCell.h"
#include "platform/disk/DiskWriter.h"
#include "platform/ui/ViewController.h"

#include <QList>
#include <QPointer>
#include <functional>

class SettingTableViewController : public tide::ViewController,
                                   public SettingPageViewDelegate,
                                   public SettingFlowViewDelegate
{
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 46.0;
    static constexpr qreal kHeaderHeight = 20.0;
    static constexpr qreal kFooterHeight = 20.0;
    // The visit's code in the usage statistics.
    static inline const QString kViewCode = QStringLiteral("10");
    // How long a tapped row stays selected.
    static constexpr qint64 kDeselectDelayMs = 200;
    // A threshold's row while its new value is not yet on the disk.
    static inline const QString kSaving = QStringLiteral("保存中…");
    // The alert when a choice could not be saved.
    static inline const QString kSaveFailed =
        QStringLiteral("设置未能保存，已恢复为原来的设置。请检查手机存储空间后再试。");

    explicit SettingTableViewController(QObject *parent = nullptr);
    ~SettingTableViewController() override;

    // ---- The table ----
    QWidget *tableView() const { return m_tableView; }
    int numberOfSectionsInTableView() const { return 2; }
    int numberOfRowsInSection(int /*section*/) const { return 2; }
    qreal heightForRowAtIndexPath(int /*section*/, int /*row*/) const { return kRowHeight; }
    qreal heightForHeaderInSection(int /*section*/) const { return kHeaderHeight; }
    qreal heightForFooterInSection(int /*section*/) const { return kFooterHeight; }
    QWidget *viewForHeaderInSection(int section);
    QWidget *viewForFooterInSection(int section);
    // Configures the row from the stores (a reused cell when there is one).
    SettingTableCell *cellForRowAtIndexPath(int section, int row);
    // The cell shown for a row, nullptr before the view is loaded.
    SettingTableCell *cellAt(int section, int row) const;
    // A tap on a row.
    void didSelectRowAtIndexPath(int section, int row);
    // The selected row, (-1, -1) when none.
    QPair<int, int> indexPathForSelectedRow() const { return m_selected; }
    void deselect();

    // The threshold row that opened the last dialog.
    SettingRemindTableViewCell *remindCell() const { return m_remindCell; }

    // ---- Automatic login ----
    bool ifLoginUser() const;
    void changeLoginUser(bool remember);
    // ---- The real-time switch ----
    void changeRealTimes(bool on);

    // ---- The dialogs' delegate ----
    void pageSaveWithPages(const QString &pages) override;
    void settingFlowSave(const QString &value, int andType) override;

    // Counts one visit in the usage statistics.
    static void storeUsersActionInDBWithViewCode(const QString &viewCode);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void buildTable();
    // What a threshold's row shows (0 balance, 1 data).
    static QString thresholdText(int row);
    // Whether a switch's flip (0 real-time reminders, 1 automatic login) is
    // still waiting for the disk.
    static bool isWaitingForDisk(int switchRow);
    // Every row again from the stores.
    void showStoredValues();
    static void showStoredValuesOnEveryPage();
    // The done callback of a choice: on the main thread, an alert when it
    // was not written, else written(); then every settings page shows
    // what is stored.
    static tide::DiskWriter::Done whenSaved(std::function<void()> written = {});
    // The done callback of a value stored without the user's choice (the
    // switch's value as shown): every settings page shows what is stored
    // once it has been written, or not, without an alert.
    static tide::DiskWriter::Done whenStored();
    static QList<QPointer<SettingTableViewController>> &shownPages();
    void selectRow(int section, int row);
    // The balance figures asked for, and the balance test run on them,
    // after a balance-threshold save.
    static void runPageTests();
    // The data test after a data-threshold save, on what is stored now.
    static void runFlowTests();

    QPointer<QWidget> m_tableView;
    QList<QList<QPointer<SettingTableCell>>> m_cells;
    QPointer<SettingRemindTableViewCell> m_remindCell;
    QPair<int, int> m_selected{-1, -1};
};
