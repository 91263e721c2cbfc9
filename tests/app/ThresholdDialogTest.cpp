// The two threshold dialogs: prefill, unit choice, validation, hand-over.
#include "TestSupport.h"

#include "app/SettingFlowView.h"
#include "app/SettingPageView.h"
#include "platform/scenario/ScenarioRunner.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "store/BVEncryptionKeyStore.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Collects what the delegates receive during a case; tests reset it with got = {} between cases.
struct Received
{
    QStringList values;
    QList<int> units;
};

struct PageDelegate : SettingPageViewDelegate
{
    Received *out;
    explicit PageDelegate(Received *o) : out(o) {}
    // Appends each handed-over value, so a second save in one case would show as a second entry.
    void pageSaveWithPages(const QString &pages) override { out->values << pages; }
};

struct FlowDelegate : SettingFlowViewDelegate
{
    Received *out;
    explicit FlowDelegate(Received *o) : out(o) {}
    // Records value and unit at the same index of values and units.
    void settingFlowSave(const QString &value, int andType) override
    {
        out->values << value;
        out->units << andType;
    }
};

// Writes the value under the key, or deletes the key when the text is none, so tests can set up an
// absent setting as well as an empty one.
void store(const char *key, const tide::Text &value)
{
    if (value)
        BVEncryptionKeyStore::storeKeyForeEncryption(value, QString::fromLatin1(key));
    else
        BVEncryptionKeyStore::deleteValueForKey(QString::fromLatin1(key));
}

// Dismisses alerts until none is current, so any alert left by a case is gone before the next one
// opens.
void clearAlerts()
{
    while (tide::AlertView::current())
        tide::AlertView::current()->dismiss();
}

class ThresholdDialogs : public ::testing::Test
{
protected:
    // Each test gets a shown 320 by 568 window made the key window; dialogs are added to it as
    // subviews.
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(320, 568);
        window->show();
        tide::setKeyWindow(window.get());
    }
    void TearDown() override
    {
        // Alerts are dismissed before the window goes, and deferred deletes are run so closed
        // dialogs are destroyed within the test.
        clearAlerts();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <class Dialog>
    QPointer<Dialog> open()
    {
        // The window holds the dialog through addSubview; the returned QPointer turns null once
        // the dialog is deleted.
        auto *dialog = new Dialog(QRectF(0, 0, 320, 504));
        tide::addSubview(window.get(), dialog);
        return dialog;
    }
    // Whether the dialog is still on the window.
    template <class Dialog>
    static bool onWindow(const QPointer<Dialog> &dialog)
    {
        // Runs pending deleteLater calls first, so a dialog closed by deferred deletion reads as
        // gone. A dialog still alive counts only if it has a parent and is visible.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog && dialog->parentWidget() && dialog->isVisible();
    }
    static QString alertMessage()
    {
        return tide::AlertView::current() ? tide::AlertView::current()->message() : QString();
    }

    // The sandbox member is constructed first, so store() calls in the tests write into this
    // test's own sandbox.
    tide::test::TempSandbox sandbox;
    std::unique_ptr<QWidget> window;
    Received got;
};

} // namespace

// ---- Balance ----

TEST_F(ThresholdDialogs, BalancePrefill)
{
    // Absent, empty, the string null and blank values all fall back to 10. Any other stored text
    // is shown as stored, the leading zeros of 007 included.
    const std::vector<std::pair<tide::Text, QString>> cases = {
        {std::nullopt, "10"}, {"", "10"}, {"null", "10"}, {"  ", "10"}, {"50", "50"}, {"007", "007"}};
    for (const auto &[stored, shown] : cases) {
        SCOPED_TRACE(stored.value_or("<absent>").toStdString());
        store("usePageNow", stored);
        QPointer<SettingPageView> dialog = open<SettingPageView>();
        EXPECT_EQ(dialog->pageTextField()->text(), shown);
        // Deleting the dialog before the next case leaves only one on the window.
        delete dialog;
    }
}

TEST_F(ThresholdDialogs, BalanceLayout)
{
    QPointer<SettingPageView> dialog = open<SettingPageView>();
    EXPECT_EQ(tide::frame(dialog->panel()), QRectF(10, 100, 300, 150));
    EXPECT_EQ(tide::frame(dialog->saveButton()), QRectF(30, 96, 105, 38));
    EXPECT_EQ(tide::frame(dialog->cancelButton()), QRectF(145, 96, 105, 38));
    EXPECT_EQ(dialog->saveButton()->title(), "保存");
    EXPECT_EQ(dialog->cancelButton()->title(), "取消");
    EXPECT_EQ(tide::frame(dialog->pageTextField()->parentWidget()), QRectF(30, 46, 220, 40));
}

TEST_F(ThresholdDialogs, BalanceSaveHandsOverTheEntryAsTyped)
{
    // Entries from 0 to 100000 are accepted and handed over exactly as typed, 007 included. 100001
    // and -1 are refused with the out-of-range message.
    const std::vector<std::pair<QString, bool>> cases = {
        {"10", true}, {"0", true}, {"007", true}, {"100000", true}, {"100001", false}, {"-1", false}};
    for (const auto &[entry, accepted] : cases) {
        SCOPED_TRACE(entry.toStdString());
        // Reset per case, so one case's handed values do not leak into the next.
        got = {};
        PageDelegate delegate(&got);
        QPointer<SettingPageView> dialog = open<SettingPageView>();
        dialog->setDelegate(&delegate);
        dialog->pageTextField()->setText(entry);
        dialog->saveButton()->click();
        if (accepted) {
            EXPECT_EQ(got.values, QStringList{entry});
            // An accepted save hands over one value, closes the dialog and leaves no alert.
            EXPECT_FALSE(onWindow(dialog));
            EXPECT_EQ(tide::AlertView::current(), nullptr);
        } else {
            EXPECT_TRUE(got.values.isEmpty());
            EXPECT_EQ(alertMessage(), "亲，请您设置合理的余额提醒阀值！");
            EXPECT_TRUE(onWindow(dialog));
            // A refused dialog stays open, so the test deletes it and clears the alert itself.
            delete dialog;
            clearAlerts();
        }
    }
}

TEST_F(ThresholdDialogs, BalanceOutOfRangeAlertButtons)
{
    PageDelegate delegate(&got);
    QPointer<SettingPageView> dialog = open<SettingPageView>();
    dialog->setDelegate(&delegate);
    dialog->pageTextField()->setText("100001");
    dialog->saveButton()->click();
    tide::AlertView *alert = tide::AlertView::current();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "温馨提示：");
    // The out-of-range alert offers two buttons. The first returns to the dialog with the entry
    // kept; the second closes the dialog with nothing handed over.
    EXPECT_EQ(alert->buttonTitles(), QStringList({"去设置", "取消"}));
    alert->pressButton(0); // back to the dialog, entry kept
    EXPECT_TRUE(onWindow(dialog));
    EXPECT_EQ(dialog->pageTextField()->text(), "100001");

    dialog->saveButton()->click();
    tide::AlertView::current()->pressButton(1); // gives up
    EXPECT_FALSE(onWindow(dialog));
    EXPECT_TRUE(got.values.isEmpty());
}

TEST_F(ThresholdDialogs, BalanceEmptyEntryKeepsTheDialogWhateverTheButton)
{
    PageDelegate delegate(&got);
    QPointer<SettingPageView> dialog = open<SettingPageView>();
    dialog->setDelegate(&delegate);
    dialog->pageTextField()->clear();
    // An empty entry gets its own message, and unlike the out-of-range alert neither button closes
    // the dialog; save is pressed again for each button.
    for (int button : {0, 1}) {
        dialog->saveButton()->click();
        ASSERT_EQ(alertMessage(), "亲，您还没有设置余额提醒阀值喔！");
        EXPECT_EQ(tide::AlertView::current()->buttonTitles(), QStringList({"去设置", "取消"}));
        tide::AlertView::current()->pressButton(button);
        EXPECT_TRUE(onWindow(dialog));
    }
    EXPECT_TRUE(got.values.isEmpty());
}

TEST_F(ThresholdDialogs, CancelClosesWithoutSaving)
{
    PageDelegate pageDelegate(&got);
    QPointer<SettingPageView> page = open<SettingPageView>();
    page->setDelegate(&pageDelegate);
    // Cancel closes each dialog and calls neither delegate.
    page->cancelButton()->click();
    EXPECT_FALSE(onWindow(page));

    FlowDelegate flowDelegate(&got);
    QPointer<SettingFlowView> flow = open<SettingFlowView>();
    flow->setDelegate(&flowDelegate);
    flow->cancelButton()->click();
    EXPECT_FALSE(onWindow(flow));
    EXPECT_TRUE(got.values.isEmpty());
}

TEST_F(ThresholdDialogs, ADelegateThatGoesAwayIsForgotten)
{
    QPointer<SettingPageView> dialog = open<SettingPageView>();
    {
        // The delegate is a QObject destroyed at the end of the block. The dialog's delegate must
        // then read null, and ADD_FAILURE would fire if the dialog still called it.
        struct ObjectDelegate : QObject, SettingPageViewDelegate
        {
            void pageSaveWithPages(const QString &) override { ADD_FAILURE(); }
        } gone;
        dialog->setDelegate(&gone);
        EXPECT_EQ(dialog->delegate(), &gone);
    }
    EXPECT_EQ(dialog->delegate(), nullptr);
    // The prefilled 10 is in range, so save closes the dialog even with no delegate to hand the
    // value to.
    dialog->saveButton()->click();
    EXPECT_FALSE(onWindow(dialog));
}

// ---- Data ----

TEST_F(ThresholdDialogs, DataPrefill)
{
    struct Case
    {
        tide::Text type, value;
        int unit;
        QString mb, percent;
    };
    // Type none or empty ignores the value and prefills 10 MB. Type 1 shows the value in the MB
    // field, type 2 shows it in the percent field and chooses unit 2, and type 3 chooses unit 1
    // and leaves both fields empty.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, 1, "10", ""},
        {"", "30", 1, "10", ""},
        {"1", "50", 1, "50", ""},
        {"2", "30", 2, "", "30"},
        {"3", "30", 1, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.value_or("<absent>").toStdString());
        store("useFlowType", c.type);
        store("useFlowNow", c.value);
        QPointer<SettingFlowView> dialog = open<SettingFlowView>();
        EXPECT_EQ(dialog->selectTag(), c.unit);
        EXPECT_EQ(dialog->flowTextField()->text(), c.mb);
        EXPECT_EQ(dialog->flowTextField1()->text(), c.percent);
        // The radio buttons and the highlighted backgrounds follow the chosen unit, with exactly
        // one of each on.
        EXPECT_EQ(dialog->sel1Button()->isSelected(), c.unit == 1);
        EXPECT_EQ(dialog->sel2Button()->isSelected(), c.unit == 2);
        EXPECT_EQ(dialog->bgtextView1()->isHighlighted(), c.unit == 1);
        EXPECT_EQ(dialog->bgtextView2()->isHighlighted(), c.unit == 2);
        delete dialog;
    }
}

TEST_F(ThresholdDialogs, DataLayout)
{
    QPointer<SettingFlowView> dialog = open<SettingFlowView>();
    EXPECT_EQ(tide::frame(dialog->panel()), QRectF(10, 30, 300, 236));
    EXPECT_EQ(tide::frame(dialog->sel1Button()), QRectF(30, 54, 20, 20));
    EXPECT_EQ(tide::frame(dialog->bgtextView1()), QRectF(60, 46, 190, 40));
    EXPECT_EQ(tide::frame(dialog->sel2Button()), QRectF(30, 130, 20, 20));
    EXPECT_EQ(tide::frame(dialog->bgtextView2()), QRectF(60, 116, 190, 40));
    EXPECT_EQ(tide::frame(dialog->saveButton()), QRectF(60, 182, 105, 38));
    EXPECT_EQ(tide::frame(dialog->cancelButton()), QRectF(175, 182, 105, 38));
    // Tags 1 and 2 tell the MB and percent fields apart.
    EXPECT_EQ(tide::tag(dialog->flowTextField()), 1);
    EXPECT_EQ(tide::tag(dialog->flowTextField1()), 2);
}

TEST_F(ThresholdDialogs, DataSave)
{
    struct Case
    {
        const char *name;
        QString mb, percent;
        int unit;
        QString passed; // empty: refused with the message
        QString message;
    };
    // The value handed over comes from the chosen unit's field, except that a chosen but empty
    // percent field hands over the MB field's 10 with unit 2. Both fields are range-checked, so an
    // out-of-range unselected field still refuses, while percent 250 passes.
    const std::vector<Case> cases = {
        {"prefill", "10", "", 1, "10", ""},
        {"percent chosen, its field empty", "10", "", 2, "10", ""},
        {"percent 250", "", "250", 2, "250", ""},
        {"MB 100000", "100000", "", 1, "100000", ""},
        {"both empty", "", "", 1, "", "亲，您还没有设置流量提醒阀值喔！"},
        {"MB too big", "100001", "", 1, "", "亲，请您设置合理的流量提醒阀值喔！"},
        {"unselected field too big", "20", "100001", 1, "", "亲，请您设置合理的流量提醒阀值喔！"},
        {"negative percent", "", "-3", 2, "", "亲，请您设置合理的流量提醒阀值喔！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        got = {};
        FlowDelegate delegate(&got);
        QPointer<SettingFlowView> dialog = open<SettingFlowView>();
        dialog->setDelegate(&delegate);
        // The unit is set before the fields are filled, so the texts set here are the ones saved.
        dialog->setSelectTag(c.unit);
        dialog->flowTextField()->setText(c.mb);
        dialog->flowTextField1()->setText(c.percent);
        dialog->saveButton()->click();
        if (!c.passed.isEmpty()) {
            EXPECT_EQ(got.values, QStringList{c.passed});
            EXPECT_EQ(got.units, QList<int>{c.unit});
            EXPECT_FALSE(onWindow(dialog));
            // An accepted case has closed its dialog, so nothing is left to delete.
            continue;
        }
        EXPECT_TRUE(got.values.isEmpty());
        ASSERT_EQ(alertMessage(), c.message);
        // Neither button of these alerts closes the dialog.
        tide::AlertView::current()->pressButton(1);
        EXPECT_TRUE(onWindow(dialog));
        // The refused dialog keeps its percent entry after the alert's second button.
        EXPECT_EQ(dialog->flowTextField1()->text(), c.percent);
        delete dialog;
        clearAlerts();
    }
}

TEST_F(ThresholdDialogs, StoredPercentSavedUntouched)
{
    store("useFlowType", "2");
    store("useFlowNow", "30");
    FlowDelegate delegate(&got);
    QPointer<SettingFlowView> dialog = open<SettingFlowView>();
    dialog->setDelegate(&delegate);
    // Saving without edits hands the stored 30 back with unit 2.
    dialog->saveButton()->click();
    EXPECT_EQ(got.values, QStringList{"30"});
    EXPECT_EQ(got.units, QList<int>{2});
}

TEST_F(ThresholdDialogs, ChoosingAUnit)
{
    QPointer<SettingFlowView> dialog = open<SettingFlowView>();
    // The radio button of percent.
    dialog->sel2Button()->click();
    // The click on the percent radio button chose unit 2 and moved the selection mark and
    // highlight to its row; a second click keeps 2.
    EXPECT_EQ(dialog->selectTag(), 2);
    EXPECT_TRUE(dialog->sel2Button()->isSelected());
    EXPECT_FALSE(dialog->sel1Button()->isSelected());
    EXPECT_TRUE(dialog->bgtextView2()->isHighlighted());
    EXPECT_FALSE(dialog->bgtextView1()->isHighlighted());
    dialog->sel2Button()->click(); // already chosen
    EXPECT_EQ(dialog->selectTag(), 2);

    // Editing the MB field chooses MB.
    window->activateWindow();
    // The window is made active so the focus change has a window to act in before the editing
    // callback is called.
    QApplication::setActiveWindow(window.get());
    dialog->flowTextField()->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    dialog->textFieldDidBeginEditing(dialog->flowTextField()); // as the focus does on the phone
    EXPECT_EQ(dialog->selectTag(), 1);
    EXPECT_TRUE(dialog->sel1Button()->isSelected());
    EXPECT_TRUE(dialog->bgtextView1()->isHighlighted());

    // Typing into percent, then saving: unit 2.
    FlowDelegate delegate(&got);
    dialog->setDelegate(&delegate);
    // Beginning to edit the percent field switches back to unit 2, so the typed 15 is handed over
    // as percent.
    dialog->textFieldDidBeginEditing(dialog->flowTextField1());
    dialog->flowTextField1()->setText("15");
    dialog->saveButton()->click();
    EXPECT_EQ(got.values, QStringList{"15"});
    EXPECT_EQ(got.units, QList<int>{2});
}

TEST_F(ThresholdDialogs, Pictures)
{
    // The pictures are written under the build directory; the test checks that each save
    // succeeded.
    const QString dir = tide::test::binaryDir() + "/screenshots/reminders";
    QDir().mkpath(dir);
    store("usePageNow", "50");
    QPointer<SettingPageView> page = open<SettingPageView>();
    QCoreApplication::processEvents();
    const QImage pageShot = tide::test::grabWidget(window.get());
    EXPECT_TRUE(pageShot.save(dir + "/balance-dialog.png"));
    delete page;

    store("useFlowType", "2");
    store("useFlowNow", "30");
    QPointer<SettingFlowView> flow = open<SettingFlowView>();
    QCoreApplication::processEvents();
    const QImage flowShot = tide::test::grabWidget(window.get());
    EXPECT_TRUE(flowShot.save(dir + "/data-dialog.png"));
    // The cover dims the window around the panel.
    EXPECT_NE(flowShot.pixelColor(4, 900), QColor(Qt::white));
}

// Screen readers and the scenario runner know each field by the setting it
// sets, as the settings page names it; the flow dialog's two fields tell
// their units apart, and the one being edited takes what is typed.
TEST_F(ThresholdDialogs, AScenarioTypesIntoTheFieldOfTheSetting)
{
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    // Runs a script against the window. A parse error or a non-zero result fails the test, with
    // the runner's failure and its collected log lines in the message.
    auto run = [this](const QString &script) {
        tide::ScenarioRunner runner(window.get());
        QStringList log;
        runner.setLog([&](const QString &line) { log << line; });
        QString error;
        EXPECT_TRUE(runner.setScript(script, &error)) << error.toStdString();
        EXPECT_EQ(runner.run(), 0) << runner.failure().toStdString() << log.join('\n').toStdString();
    };

    PageDelegate pageDelegate(&got);
    QPointer<SettingPageView> balance = open<SettingPageView>();
    balance->setDelegate(&pageDelegate);
    EXPECT_EQ(balance->pageTextField()->accessibleName(), "余额不足提醒充值");
    EXPECT_EQ(balance->pageTextField()->accessibleDescription(), "元");
    // The balance field is prefilled with 10 and typing appends, so typing 5 hands over 105.
    run("type 余额不足提醒充值 5\ntap 保存\n");
    EXPECT_EQ(got.values, QStringList{"105"});
    EXPECT_FALSE(onWindow(balance));

    const struct
    {
        int unit;
        QString expected;
    } flows[] = {{1, "100"}, {2, "5"}};
    // Both flow fields share one accessible name, and the chosen unit decides which one takes the
    // typed text: MB for unit 1, percent for unit 2.
    for (const auto &c : flows) {
        SCOPED_TRACE(c.unit);
        got = {};
        FlowDelegate flowDelegate(&got);
        QPointer<SettingFlowView> flow = open<SettingFlowView>();
        flow->setDelegate(&flowDelegate);
        EXPECT_EQ(flow->flowTextField()->accessibleName(), "剩余流量不足提醒");
        EXPECT_EQ(flow->flowTextField()->accessibleDescription(), "MB");
        EXPECT_EQ(flow->flowTextField1()->accessibleName(), "剩余流量不足提醒");
        EXPECT_EQ(flow->flowTextField1()->accessibleDescription(), "%");
        // Setting the unit before the script runs picks the field the scenario types into.
        flow->setSelectTag(c.unit);
        // The MB field holds 10, a 0 after it makes 100; the percent field is empty.
        run(QStringLiteral("type 剩余流量不足提醒 %1\ntap 保存\n").arg(c.unit == 1 ? "0" : "5"));
        EXPECT_EQ(got.values, QStringList{c.expected});
        EXPECT_EQ(got.units, QList<int>{c.unit});
        EXPECT_FALSE(onWindow(flow));
    }
}
