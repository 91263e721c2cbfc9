// The settings screen: rows from the stores, switches writing back, the
// threshold rows opening their dialogs, saving a threshold with its query
// and reminder test.
#include "ShellTestSupport.h"
#include "WriteFailures.h"

#include "app/AnimateTabbarView.h"
#include "app/SettingFlowView.h"
#include "app/SettingPageView.h"
#include "app/SettingRemindTableViewCell.h"
#include "app/SettingTableViewCell.h"
#include "app/SettingTableViewController.h"
#include "common/LineLabel.h"
#include "platform/disk/DiskWriter.h"
#include "platform/disk/FileUtil.h"
#include "platform/scenario/CutLabels.h"
#include "platform/scenario/ScenarioRunner.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/services/LocalNotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "service/LoginSeverKeyModels.h"
#include "service/MyKeyChainHelper.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/UsersActionsDatas.h"

#include <QAbstractButton>
#include <QDir>
#include <QPointer>

using namespace shelltest;

namespace {

// A value on the disk, as an earlier run left it: the page shows what is on
// the disk, and "保存中…" for a change still on its way there.
void put(const char *key, const tide::Text &value)
{
    if (value)
        BVEncryptionKeyStore::storeKeyForeEncryption(value, QString::fromLatin1(key));
    else
        BVEncryptionKeyStore::deleteValueForKey(QString::fromLatin1(key));
    tide::DiskWriter::flush();
}

QStringList scheduled()
{
    QStringList out;
    for (const tide::LocalNotification &n : tide::LocalNotificationCenter::instance().scheduledLocalNotifications())
        out << n.userInfo.keys().value(0) + ":" + n.alertBody.value_or("");
    return out;
}

} // namespace

class SettingsScreen : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        introductionSeen();
        rememberLogin(serverNow);
        launch();
        ASSERT_TRUE(showsShell());
    }

    // A session with the portal, as after a login.
    void logIn()
    {
        bool done = false;
        QString failure;
        LoginSeverKeyModels::loginWithPhoneNumber(
            phone, QString::fromLatin1(simtest::password), [&](const QString &) { done = true; },
            [&](const QString &why) {
                failure = why;
                done = true;
            });
        ASSERT_TRUE(waitFor([&] { return done; }));
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        // The start's queries that the new session overtook are asked again
        // with it; their answers come before the test's own.
        waitForQuietNetwork();
        mark = sim->requestMark();
    }

    // The settings page, opened once what was stored so far is on the disk
    // (a choice still on its way there shows as being saved).
    SettingTableViewController *openSettings()
    {
        tide::DiskWriter::flush();
        auto *nav = qobject_cast<tide::NavigationController *>(app->tabBar()->viewControllers().first());
        EXPECT_TRUE(nav);
        auto *settings = new SettingTableViewController;
        nav->pushViewController(settings, true);
        advance(600);
        tide::Animation::finishAll();
        return settings;
    }

    template <class Cell>
    Cell *cell(SettingTableViewController *settings, int section, int row)
    {
        auto *c = qobject_cast<Cell *>(settings->cellAt(section, row));
        EXPECT_TRUE(c) << section << "/" << row;
        return c;
    }

    template <class Dialog>
    Dialog *openDialog()
    {
        QList<Dialog *> found = window()->findChildren<Dialog *>(Qt::FindDirectChildrenOnly);
        return found.isEmpty() ? nullptr : found.last();
    }

    // Waits until the save's query has come back and its test has run.
    template <class Condition>
    void settle(Condition done)
    {
        ASSERT_TRUE(tide::test::advanceTimeUntil(done));
    }
};

TEST_F(SettingsScreen, RealTimeRowFromTheStore)
{
    const std::vector<std::tuple<tide::Text, bool, QString>> cases = {
        {std::nullopt, true, "1"}, {"0", false, "0"}, {"1", true, "1"}, {"yes", true, "1"}};
    for (const auto &[storedValue, on, after] : cases) {
        SCOPED_TRACE(storedValue.value_or("<absent>").toStdString());
        put("realTimes", storedValue);
        SettingTableViewController *settings = openSettings();
        auto *row = cell<SettingTableViewCell>(settings, 0, 0);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->titleLabel()->text(), "流量实时提醒");
        EXPECT_EQ(row->smallSwitch()->isOn(), on);
        EXPECT_EQ(stored("realTimes"), after);
        settings->navigationController()->popViewController(false);
    }
}

TEST_F(SettingsScreen, ThresholdRowsFromTheStore)
{
    struct Case
    {
        tide::Text pages, type, flow;
        QString pageText, flowText;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, "30", "10元", "10MB"},
        {"", "", "30", "10元", "10MB"},
        {"null", "(null)", "30", "10元", "10MB"},
        {"50", "1", "50", "50元", "50MB"},
        {"0", "2", "20", "0元", "20%"},
        {"7", "1", std::nullopt, "7元", ""},
        {"7", "3", "20", "7元", "20%"},
        {"99999", "1", "10999", "99999元", "10999MB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pageText.toStdString() + " " + c.flowText.toStdString());
        put("usePageNow", c.pages);
        put("useFlowType", c.type);
        put("useFlowNow", c.flow);
        SettingTableViewController *settings = openSettings();
        auto *page = cell<SettingRemindTableViewCell>(settings, 1, 0);
        auto *flow = cell<SettingRemindTableViewCell>(settings, 1, 1);
        ASSERT_TRUE(page && flow);
        EXPECT_EQ(page->titleLabel()->text(), "余额不足提醒充值");
        EXPECT_EQ(flow->titleLabel()->text(), "剩余流量不足提醒");
        EXPECT_EQ(page->numberLabel()->text(), c.pageText);
        EXPECT_EQ(flow->numberLabel()->text(), c.flowText);
        // Shown whole: no label cuts its text, and a five-digit threshold
        // needs no squeezing either.
        for (const tide::CutLabel &cut : tide::cutLabels(settings->view()->window()))
            ADD_FAILURE() << tide::describe(cut).toStdString();
        for (QLabel *number : {page->numberLabel(), flow->numberLabel()})
            EXPECT_EQ(dynamic_cast<tide::LineLabel *>(number)->squeezeFactor(), 1.0) << number->text().toStdString();
        settings->navigationController()->popViewController(false);
    }
}

TEST_F(SettingsScreen, LayoutBarsAndVisitCount)
{
    // Today's statistics went up already, so the usage tab appearing between
    // the two visits sends (and takes off) no count.
    store("2024-03-15", "upLoadUserActionsTime");
    SettingTableViewController *settings = openSettings();
    EXPECT_EQ(settings->numberOfSectionsInTableView(), 2);
    const QList<qreal> rowTops = {20, 66, 152, 198};
    int i = 0;
    for (int section = 0; section < 2; ++section)
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(tide::frame(settings->cellAt(section, row)), QRectF(0, rowTops[i++], 320, 46));
    auto *realTime = cell<SettingTableViewCell>(settings, 0, 0);
    EXPECT_EQ(tide::frame(realTime->smallSwitch()), QRectF(240, 10, 60, 30));
    EXPECT_EQ(realTime->smallSwitch()->onTintColor(), QColor(66, 210, 78));
    EXPECT_EQ(realTime->selectionStyle(), SettingTableCell::SelectionStyleNone);
    EXPECT_TRUE(cell<SettingRemindTableViewCell>(settings, 1, 0)->hasDisclosureIndicator());
    EXPECT_TRUE(tide::ScenarioRunner::findWidget(settings->view(), "关闭后下次登录将不再自动登录"));

    // The custom tab bar just below the screen, the system one hidden.
    const QSize screen = tide::DeviceInfo::screenSize();
    EXPECT_EQ(tide::frame(app->Animatetabbar()), QRectF(0, screen.height() + 49, screen.width(), 49));
    EXPECT_FALSE(app->tabBar()->tabBar()->isVisible());

    // One visit counted under "10", and the page view logged.
    auto visits = [] {
        for (const UsersActionsDatas &row :
             BVDataUsageDB::sharedBVDataUsageDB().queryuserActionsTable().value_or(QList<UsersActionsDatas>()))
            if (row.cfunidData == "10")
                return row.clicksData.value_or("");
        return QString();
    };
    EXPECT_EQ(visits(), "1");
    settings->navigationController()->popViewController(false);
    openSettings()->navigationController()->popViewController(false);
    EXPECT_EQ(visits(), "2");
    int begins = 0, ends = 0;
    for (const QJsonObject &e : tide::AnalyticsKit::entries()) {
        begins += e["kind"].toString() == "page_begin" && e["page"].toString() == "SettingTableViewController";
        ends += e["kind"].toString() == "page_end" && e["page"].toString() == "SettingTableViewController";
    }
    EXPECT_EQ(begins, 2);
    EXPECT_EQ(ends, 2);
}

TEST_F(SettingsScreen, RealTimeSwitchStartsAndPausesTheTimer)
{
    put("realTimes", "0");
    SettingTableViewController *settings = openSettings();
    QPointer<tide::Timer> timer = app->timer();
    auto *row = cell<SettingTableViewCell>(settings, 0, 0);
    const int before = app->reminderTicks();
    tap(row->smallSwitch());
    EXPECT_EQ(stored("realTimes"), "1");
    advance(20);
    EXPECT_EQ(app->reminderTicks(), before + 1);
    EXPECT_EQ(app->timer(), timer.data()); // no new timer
    ASSERT_TRUE(waitFor([&] { return row->smallSwitch()->isEnabled(); }));
    tap(row->smallSwitch());
    EXPECT_EQ(stored("realTimes"), "0");
    EXPECT_TRUE(app->timer()->isPaused());
    advance(1800 * 1000);
    EXPECT_EQ(app->reminderTicks(), before + 1);
}

TEST_F(SettingsScreen, AutoLoginSwitchWritesTheKeychain)
{
    SettingTableViewController *settings = openSettings();
    auto *row = cell<SettingTableViewCell>(settings, 0, 1);
    EXPECT_EQ(row->titleLabel()->text(), "自动登录");
    EXPECT_TRUE(row->smallSwitch()->isOn());
    EXPECT_TRUE(settings->ifLoginUser());
    {
        // Dimmed, taking no touch, until the flip is on the disk.
        tide::test::HeldWriter held;
        tap(row->smallSwitch());
        EXPECT_EQ(keychain(tide::keychain::rember), "0");
        EXPECT_FALSE(settings->ifLoginUser());
        EXPECT_FALSE(row->smallSwitch()->isEnabled());
    }
    ASSERT_TRUE(waitFor([&] { return row->smallSwitch()->isEnabled(); }));
    tap(row->smallSwitch());
    EXPECT_EQ(keychain(tide::keychain::rember), "1");
}

// A threshold the disk does not take (each way a write of the key store's
// list can fail): the row said it was being saved, never that it was set;
// an alert says it was not saved, the row and the store show the value
// there was, and so does a page opened afterwards from the file alone.
TEST_F(SettingsScreen, AThresholdTheDiskRefusesBringsAnAlertAndTheValueThereWas)
{
    put("realTimes", "1");
    put("usePageNow", "20");
    const QString list = BVEncryptionKeyStore::plistPath();
    const struct
    {
        const char *name;
        tide::WriteStep step;
        int error;
    } refusals[] = {{"open", tide::WriteStep::Open, EACCES},
                    {"write", tide::WriteStep::Write, ENOSPC},
                    {"sync", tide::WriteStep::Sync, EIO},
                    {"rename", tide::WriteStep::Rename, EIO}};
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        SettingTableViewController *settings = openSettings();
        for (int row = 0; row < 2; ++row) {
            SCOPED_TRACE(row == 0 ? "balance" : "data");
            auto *cell_ = cell<SettingRemindTableViewCell>(settings, 1, row);
            const QString before = cell_->numberLabel()->text();
            ASSERT_EQ(before, row == 0 ? "20元" : "10MB");
            tide::setWriteFault([&](tide::WriteStep step, const QString &path) {
                return step == refusal.step && path == list ? refusal.error : 0;
            });
            const QByteArray onDisk = tide::readWholeFile(list);
            const qint64 requests = sim->requestMark();
            {
                // The writer held, the row is seen while the save waits.
                tide::test::HeldWriter held;
                tap(cell_);
                if (row == 0) {
                    SettingPageView *dialog = openDialog<SettingPageView>();
                    ASSERT_TRUE(dialog);
                    dialog->pageTextField()->setText("30");
                    dialog->saveButton()->click();
                } else {
                    SettingFlowView *dialog = openDialog<SettingFlowView>();
                    ASSERT_TRUE(dialog);
                    dialog->flowTextField()->setText("300");
                    dialog->saveButton()->click();
                }
                EXPECT_EQ(cell_->numberLabel()->text(), SettingTableViewController::kSaving);
            }
            ASSERT_TRUE(waitFor([] { return tide::AlertView::current() != nullptr; }));
            EXPECT_EQ(tide::AlertView::current()->message(), SettingTableViewController::kSaveFailed);
            EXPECT_EQ(cell_->numberLabel()->text(), before);
            EXPECT_EQ(stored(row == 0 ? "usePageNow" : "useFlowNow"), row == 0 ? tide::Text("20") : tide::Text());
            tide::setWriteFault({});
            EXPECT_EQ(tide::readWholeFile(list), onDisk);
            // No figures asked for a threshold that was not saved.
            advance(1000);
            EXPECT_EQ(sim->requestsSince(requests).size(), 0);
            tide::AlertView::current()->pressButton(0);
            advance(250);
        }
        settings->navigationController()->popViewController(false);
        // A page made afresh shows the file's values.
        settings = openSettings();
        EXPECT_EQ(cell<SettingRemindTableViewCell>(settings, 1, 0)->numberLabel()->text(), "20元");
        EXPECT_EQ(cell<SettingRemindTableViewCell>(settings, 1, 1)->numberLabel()->text(), "10MB");
        settings->navigationController()->popViewController(false);
    }
}

// A user who never opened the page, on a full disk: the real-time switch,
// on as it shows, stored as it is shown, which the disk refuses; it is
// dimmed only while that write is under way. Each threshold row opens its
// dialog, and a save brings the alert of a failed save.
TEST_F(SettingsScreen, OnAFullDiskEveryRowOfAUserWhoNeverOpenedThePageWorks)
{
    put("realTimes", std::nullopt);
    tide::setWriteFault(
        [](tide::WriteStep step, const QString &) { return step == tide::WriteStep::Write ? ENOSPC : 0; });
    SettingTableViewController *settings = openSettings();
    auto *realTime = cell<SettingTableViewCell>(settings, 0, 0);
    ASSERT_TRUE(realTime);
    EXPECT_TRUE(realTime->smallSwitch()->isOn());
    ASSERT_TRUE(waitFor([&] { return realTime->smallSwitch()->isEnabled(); })) << "the switch stays dimmed";
    EXPECT_EQ(stored("realTimes"), std::nullopt) << "not on the disk";
    EXPECT_EQ(tide::AlertView::current(), nullptr) << "the user chose nothing";

    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row == 0 ? "balance" : "data");
        tap(cell<SettingRemindTableViewCell>(settings, 1, row));
        if (row == 0) {
            SettingPageView *dialog = openDialog<SettingPageView>();
            ASSERT_TRUE(dialog) << "the row opens its dialog";
            dialog->pageTextField()->setText("30");
            dialog->saveButton()->click();
        } else {
            SettingFlowView *dialog = openDialog<SettingFlowView>();
            ASSERT_TRUE(dialog) << "the row opens its dialog";
            dialog->flowTextField()->setText("300");
            dialog->saveButton()->click();
        }
        ASSERT_TRUE(waitFor([] { return tide::AlertView::current() != nullptr; }));
        EXPECT_EQ(tide::AlertView::current()->message(), SettingTableViewController::kSaveFailed);
        tide::AlertView::current()->pressButton(0);
        advance(250);
    }
    EXPECT_EQ(cell<SettingRemindTableViewCell>(settings, 1, 0)->numberLabel()->text(), "10元");
    EXPECT_EQ(cell<SettingRemindTableViewCell>(settings, 1, 1)->numberLabel()->text(), "10MB");

    // The switch turned off: not saved either, and said so.
    tap(realTime->smallSwitch());
    ASSERT_TRUE(waitFor([] { return tide::AlertView::current() != nullptr; }));
    EXPECT_EQ(tide::AlertView::current()->message(), SettingTableViewController::kSaveFailed);
    tide::AlertView::current()->pressButton(0);
    EXPECT_TRUE(realTime->smallSwitch()->isOn());
    tide::setWriteFault({});
}

TEST_F(SettingsScreen, ThresholdRowsNeedRealTimeReminders)
{
    put("realTimes", "0");
    SettingTableViewController *settings = openSettings();
    auto *row = cell<SettingRemindTableViewCell>(settings, 1, 0);
    tap(row);
    EXPECT_EQ(openDialog<SettingPageView>(), nullptr);
    EXPECT_EQ(settings->indexPathForSelectedRow(), qMakePair(1, 0));
    advance(250);
    EXPECT_EQ(settings->indexPathForSelectedRow(), qMakePair(-1, -1));
    // No highlight from now on.
    tap(row);
    EXPECT_TRUE(row->isSelected());
    EXPECT_FALSE(row->isHighlightShown());
}

TEST_F(SettingsScreen, DialogsCoverTheWholeWindowOnBothScreenSizes)
{
    put("realTimes", "1");
    for (const double inches : {4.0, 3.5}) {
        if (inches != 4.0) {
            TearDown();
            ShellTest::SetUp();
            tide::DeviceInfo::setScreenInches(inches);
            introductionSeen();
            rememberLogin(serverNow);
            put("realTimes", "1");
            launch();
            ASSERT_TRUE(showsShell());
        }
        const int height = tide::DeviceInfo::screenSize().height();
        for (int row = 0; row < 2; ++row) {
            SCOPED_TRACE(QString("%1 points, row %2").arg(height).arg(row).toStdString());
            SettingTableViewController *settings = openSettings();
            auto *nav = settings->navigationController();
            const int tabBefore = app->tabBar()->selectedIndex();
            // Points in the bottom band that the settings view leaves free
            // above the bottom edge, and one well inside the settings view.
            const QPoint bottomBand(160, height - 10), corner(5, height - 2), inside(160, 400);
            const QImage before = tide::test::grabWidget(window());

            tap(settings->cellAt(1, row));
            QWidget *dialog = row == 0 ? static_cast<QWidget *>(openDialog<SettingPageView>())
                                       : static_cast<QWidget *>(openDialog<SettingFlowView>());
            ASSERT_TRUE(dialog);
            advance(250);
            EXPECT_EQ(tide::frame(dialog), QRectF(0, 0, 320, height));

            // The dimming is painted over the bottom band as over the rest.
            const QImage shot = tide::test::grabWidget(window());
            const qreal scale = shot.devicePixelRatio();
            auto pixel = [&](const QImage &image, QPoint p) {
                return image.pixelColor(p * scale).name(QColor::HexArgb);
            };
            EXPECT_NE(pixel(shot, bottomBand), pixel(before, bottomBand));
            EXPECT_EQ(pixel(shot, bottomBand), pixel(shot, inside));
            EXPECT_EQ(pixel(shot, corner), pixel(shot, inside));

            // A tap there lands on the dialog: nothing below it moves.
            EXPECT_EQ(window()->childAt(bottomBand), dialog);
            EXPECT_EQ(window()->childAt(corner), dialog);
            tide::ScenarioRunner::tapAt(window(), bottomBand);
            advance(600);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(app->tabBar()->selectedIndex(), tabBefore);
            EXPECT_EQ(nav->viewControllers().size(), 2);
            EXPECT_EQ(nav->topViewController(), settings);

            delete dialog;
            nav->popViewController(false);
        }
    }
}

TEST_F(SettingsScreen, SavingABalanceThreshold)
{
    logIn();
    put("realTimes", "1");
    SettingTableViewController *settings = openSettings();
    auto *row = cell<SettingRemindTableViewCell>(settings, 1, 0);
    tap(row);
    SettingPageView *dialog = openDialog<SettingPageView>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(tide::frame(dialog), tide::bounds(window()));
    EXPECT_EQ(settings->remindCell(), row);
    advance(250);
    EXPECT_FALSE(row->isSelected());

    // Above the balance the portal answers (56.80): the low-balance notice.
    app->setflag(1, 0);
    dialog->pageTextField()->setText("100000");
    {
        // Set once it is on the disk: meanwhile (the writer held) the row
        // says it is being saved.
        tide::test::HeldWriter held;
        dialog->saveButton()->click();
        EXPECT_EQ(stored("usePageNow"), "100000");
        EXPECT_EQ(row->numberLabel()->text(), SettingTableViewController::kSaving);
    }
    EXPECT_TRUE(waitFor([&] { return row->numberLabel()->text() == "100000元"; }))
        << row->numberLabel()->text().toStdString();
    settle([&] { return !scheduled().isEmpty(); });
    EXPECT_EQ(stored("pageAllUse"), "56.80");
    EXPECT_EQ(scheduled(), QStringList{"moneykey:您的余额已不足100000元，请您及时充值以免停机"});
    EXPECT_EQ(app->flag(1), 0);
    EXPECT_EQ(app->flag(3), 1);
}

TEST_F(SettingsScreen, SavingABalanceThresholdOfZeroWhenTheQueryFails)
{
    logIn();
    addFault("getFees=http500");
    put("pageAllUse", "-2");
    SettingTableViewController *settings = openSettings();
    tap(settings->cellAt(1, 0));
    SettingPageView *dialog = openDialog<SettingPageView>();
    ASSERT_TRUE(dialog);
    app->setflag(1, 0);
    app->setflag(3, 1);
    dialog->pageTextField()->setText("0");
    dialog->saveButton()->click();
    EXPECT_EQ(stored("usePageNow"), "0");
    EXPECT_TRUE(
        waitFor([&] { return cell<SettingRemindTableViewCell>(settings, 1, 0)->numberLabel()->text() == "0元"; }));
    settle([&] { return !scheduled().isEmpty(); });
    // The balance stored before (-2) is used up; the low notice is armed
    // again, but a threshold of 0 asks for none, so only the used-up one
    // comes.
    EXPECT_EQ(scheduled(), QStringList({"moneykey1:您的余额已不足0元，请您及时充值以免停机！"}));
    EXPECT_EQ(app->flag(1), 1);
    EXPECT_EQ(app->flag(3), 0);
}

TEST_F(SettingsScreen, SavingADataThresholdInPercent)
{
    logIn();
    put("realTimes", "1");
    put("beyondFlownew", "1");
    put("beyondFlowlast", "0");
    SettingTableViewController *settings = openSettings();
    auto *row = cell<SettingRemindTableViewCell>(settings, 1, 1);
    tap(row);
    SettingFlowView *dialog = openDialog<SettingFlowView>();
    ASSERT_TRUE(dialog);
    dialog->sel2Button()->click();
    dialog->flowTextField1()->setText("30");
    {
        tide::test::HeldWriter held;
        dialog->saveButton()->click();
        EXPECT_EQ(stored("useFlowNow"), "30");
        EXPECT_EQ(stored("useFlowType"), "2");
        EXPECT_EQ(row->numberLabel()->text(), SettingTableViewController::kSaving);
    }
    EXPECT_TRUE(waitFor([&] { return row->numberLabel()->text() == "30%"; }))
        << row->numberLabel()->text().toStdString();
    settle([&] { return stored("beyondFlownew") != "1"; });
    // The reply's beyond-package use (23.60) grew past the value before.
    EXPECT_EQ(stored("beyondFlowlast"), "1");
    EXPECT_EQ(stored("beyondFlownew"), "23.60");
    EXPECT_TRUE(scheduled().contains("beyondFlowkey:您的流量使用已超出套餐23.6M，请您及时订购加油包以免产生额外资费"))
        << scheduled().join("\n").toStdString();
}

TEST_F(SettingsScreen, SavingADataThresholdWhenTheQueryFails)
{
    logIn();
    addFault("getPackageBalance=http500");
    struct Case
    {
        QString now, last;
        bool beyond;
    };
    for (const Case &c : {Case{"5", "3", true}, Case{"3", "5", false}}) {
        SCOPED_TRACE(c.now.toStdString());
        tide::LocalNotificationCenter::instance().reset();
        mark = sim->requestMark();
        put("beyondFlownew", c.now);
        put("beyondFlowlast", c.last);
        app->setflag(0, 0);
        app->setflag(2, 0);
        SettingTableViewController *settings = openSettings();
        settings->settingFlowSave("50", 1);
        settle([&] { return app->flag(0) + app->flag(2) == 1; });
        EXPECT_EQ(stored("useFlowType"), "1");
        EXPECT_EQ(scheduled().filter("beyondFlowkey").size(), c.beyond ? 1 : 0);
        EXPECT_EQ(app->flag(0) + app->flag(2), 1); // re-armed, then at most one fired
        settings->navigationController()->popViewController(false);
    }
}

TEST_F(SettingsScreen, BackAndSwipePop)
{
    SettingTableViewController *settings = openSettings();
    auto *nav = settings->navigationController();
    auto *back = qobject_cast<QAbstractButton *>(settings->navigationItem()->leftItem());
    ASSERT_TRUE(back);
    back->click();
    advance(600);
    EXPECT_EQ(nav->viewControllers().size(), 1);
    openSettings();
    // Swipes across the empty part of the page: leftward stays, rightward pops.
    tide::ScenarioRunner::dragAcross(window(), QPointF(250, 500), QPointF(110, 500));
    advance(600);
    EXPECT_EQ(nav->viewControllers().size(), 2);
    tide::ScenarioRunner::dragAcross(window(), QPointF(110, 500), QPointF(250, 500));
    advance(600);
    EXPECT_EQ(nav->viewControllers().size(), 1);
}

// What the page paints: the switch that is on in its green, the one that is
// off without it, the thresholds in their blue, the grey bands between the
// sections.
TEST_F(SettingsScreen, Picture)
{
    put("realTimes", "1");
    put("usePageNow", "20");
    put("useFlowType", "2");
    put("useFlowNow", "15");
    saveKeychain("0", tide::keychain::rember);
    SettingTableViewController *settings = openSettings();
    const QImage shot = tide::test::grabWidget(window());
    const QString dir = tide::test::binaryDir() + "/screenshots/reminders";
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + "/settings.png"));

    // The pixels of the window under a widget, and how many of them are
    // near a colour.
    auto under = [&](QWidget *widget) {
        const QRect area(widget->mapTo(window(), QPoint(0, 0)), widget->size());
        const qreal scale = shot.devicePixelRatio();
        return shot.copy(QRect((QPointF(area.topLeft()) * scale).toPoint(), (QSizeF(area.size()) * scale).toSize()));
    };
    auto near = [](const QImage &image, const QColor &colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue())
                    <= 30;
            }
        return n;
    };
    const QColor onTint(66, 210, 78), value(0x04, 0xa2, 0xf4), band(0xf5, 0xf5, 0xf5);

    auto *realTime = cell<SettingTableViewCell>(settings, 0, 0);
    auto *autoLogin = cell<SettingTableViewCell>(settings, 0, 1);
    ASSERT_TRUE(realTime && autoLogin);
    const QImage on = under(realTime->smallSwitch());
    EXPECT_GT(near(on, onTint), on.width() * on.height() / 3) << "the real-time switch shows on";
    EXPECT_EQ(near(under(autoLogin->smallSwitch()), onTint), 0) << "the automatic login shows off";
    EXPECT_EQ(near(under(realTime->titleLabel()), onTint), 0);

    auto *page = cell<SettingRemindTableViewCell>(settings, 1, 0);
    auto *flow = cell<SettingRemindTableViewCell>(settings, 1, 1);
    ASSERT_TRUE(page && flow);
    EXPECT_EQ(page->numberLabel()->text(), "20元");
    EXPECT_EQ(flow->numberLabel()->text(), "15%");
    EXPECT_GT(near(under(page->numberLabel()), value), 20) << "the balance threshold is painted in blue";
    EXPECT_GT(near(under(flow->numberLabel()), value), 20) << "the data threshold is painted in blue";
    EXPECT_EQ(near(under(page->titleLabel()), value), 0) << "titles are not";

    // The bands above the sections and below the last, across the screen.
    const qreal scale = shot.devicePixelRatio();
    for (QWidget *row : {static_cast<QWidget *>(realTime), static_cast<QWidget *>(page)}) {
        const QPoint above = row->mapTo(window(), QPoint(row->width() / 2, -10));
        EXPECT_EQ(shot.pixelColor((QPointF(above) * scale).toPoint()), band) << above.y();
    }
    const QPoint below = flow->mapTo(window(), QPoint(5, flow->height() + 10));
    EXPECT_EQ(shot.pixelColor((QPointF(below) * scale).toPoint()), band) << below.y();
}
