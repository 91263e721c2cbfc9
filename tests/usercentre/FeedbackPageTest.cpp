// The feedback page against the simulated portal: the checks before
// sending, the kind panel, an accepted submission that thanks the user
// through the opener's callback and leaves, refused and failed ones, and the
// contact field's clear button.
#include "SharePagesFixture.h"

#include "platform/services/AnalyticsKit.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/View.h"
#include "usercentre/MeOpinionViewController.h"
#include "usercentre/MeUserPickView.h"
#include "usercentre/PickerWheel.h"

#include <QLineEdit>
#include <QPlainTextEdit>

using namespace sharepagestest;

namespace {

// Each test gets a new feedback page pushed on the shared navigation; every message the page
// passes to its doTransferMsg callback lands in thanks.
class FeedbackPage : public SharePagesTest
{
protected:
    void SetUp() override
    {
        SharePagesTest::SetUp();
        page = new MeOpinionViewController;
        page->setDoTransferMsg([this](const QString &msg) { thanks << msg; });
        push(page);
    }

    // Sets both entries directly, with no typing and no change of focus.
    void fill(const QString &contact, const QString &text)
    {
        page->phonetextField()->setText(contact);
        page->allTextView()->setPlainText(text);
    }

    // The submitQuestion requests the simulated portal has recorded so far.
    QJsonArray sent() const { return requestsOf("submitQuestion"); }

    // The y of the kind panel's frame, which tells shown from hidden.
    qreal panelY() const { return tide::frame(page->usePickViews()).y(); }

    QPointer<MeOpinionViewController> page;
    QStringList thanks;
};

} // namespace

TEST_F(FeedbackPage, EmptyEntriesAndWrongNumbersAreNotSent)
{
    struct Case
    {
        QString contact;
        QString text;
        QString message;
    };
    // The message names whichever entries are empty; with both filled, a contact that is only
    // blanks, has a +86 prefix, starts with 2 or has ten digits is refused as a wrong number.
    const Case cases[] = {
        {"", "", "联系方式和意见不能为空！"},
        {"", "网速慢", "联系方式不能为空！"},
        {phone, "", "反馈意见不能为空！"},
        {"   ", "网速慢", "亲，您需要输入正确的电话号码喔！"},
        {"+8613957121234", "网速慢", "亲，您需要输入正确的电话号码喔！"},
        {"23957121234", "网速慢", "亲，您需要输入正确的电话号码喔！"},
        {"1395712123", "网速慢", "亲，您需要输入正确的电话号码喔！"},
    };
    for (const Case &c : cases) {
        fill(c.contact, c.text);
        tap(page->submitButton());
        EXPECT_EQ(alertMessage(), c.message) << c.contact.toStdString() << " / " << c.text.toStdString();
        EXPECT_EQ(alertTitle(), "");
        EXPECT_EQ(alertButtons(), QStringList{"确定"});
        // Alerts are cleared on each pass so that the next message is read fresh.
        clearAlerts();
        EXPECT_EQ(page->phonetextField()->text(), c.contact) << "the entries stay";
    }
    // Gives any request the taps might have queued a chance to be recorded before counting.
    QCoreApplication::processEvents();
    EXPECT_EQ(sent().size(), 0);
    EXPECT_EQ(page->HUD(), nullptr);
}

TEST_F(FeedbackPage, AcceptedFeedbackThanksOnceAndLeaves)
{
    // The contact begins as the subscriber's number, and the kind as the panel's first row.
    EXPECT_EQ(page->phonetextField()->text(), phone) << "the subscriber's own number to begin with";
    EXPECT_EQ(page->kindButton()->currentTitle(), "产品建议");
    page->allTextView()->setPlainText("首页的流量数字能再大一点吗？");
    screenshot("feedback-page");
    tap(page->submitButton());
    ASSERT_TRUE(page->HUD());
    EXPECT_TRUE(page->HUD()->isShowing());
    // Waits until one request is recorded and the HUD shows its custom view.
    ASSERT_TRUE(waitFor([&] { return sent().size() == 1 && page->HUD() && page->HUD()->mode() == tide::ProgressHUD::CustomView; }));
    const QJsonObject json = sent()[0].toObject()["json"].toObject();
    // The contact goes as both usertel and linkaddress, type "0" is the default kind, and the
    // location fields go as empty strings.
    EXPECT_EQ(json, (QJsonObject{{"usertel", phone}, {"linkaddress", phone}, {"content", "首页的流量数字能再大一点吗？"}, {"type", "0"},
                                 {"lac", ""}, {"ci", ""}, {"rxlev", ""}, {"longitude", ""}, {"latitude", ""}}));
    EXPECT_EQ(sent()[0].toObject()["operation"], "up");
    EXPECT_EQ(sent()[0].toObject()["action"], "ComplaintAction");

    // Two seconds without input, then the thanks and the way back.
    advance(1900);
    // At 1900 ms, still short of two seconds, nothing has been thanked and the page is still on
    // top.
    EXPECT_TRUE(thanks.isEmpty());
    EXPECT_EQ(nav()->topViewController(), page.data());
    // A tap during the wait sends nothing more; the request count is still 1 at the end.
    tap(page->submitButton());
    advance(200);
    // At 2100 ms the callback runs once with its fixed text and is then cleared, so nothing later
    // can call it again.
    EXPECT_EQ(thanks, QStringList{"hello there"});
    EXPECT_TRUE(page->doTransferMsg() == nullptr);
    nav()->finishTransitions();
    EXPECT_NE(nav()->topViewController(), page.data());
    // Three more seconds show that no second thanks follows.
    advance(3000);
    EXPECT_EQ(thanks.size(), 1);
    EXPECT_EQ(sent().size(), 1) << "the tap while waiting sent nothing";
}

TEST_F(FeedbackPage, TheKindIsChosenOnThePanel)
{
    const qreal hidden = panelY();
    // Hidden, the panel's top sits at 568 − 64 = 504, below the page's area; 300 ms brings it up
    // to 200.
    EXPECT_EQ(hidden, 568 - 64);
    tap(page->kindButton());
    advance(300);
    EXPECT_EQ(panelY(), 200);
    EXPECT_TRUE(page->isPickViewShown());
    screenshot("feedback-kind-panel");

    // Turning to "上网问题" and cancelling keeps the kind and the title.
    page->usePickViews()->pickerview()->turnTo(1);
    // Cancel hides the panel without taking the row turned to.
    tap(page->usePickViews()->cancelButton());
    advance(300);
    EXPECT_EQ(panelY(), hidden);
    EXPECT_EQ(page->typeS(), 0);
    EXPECT_EQ(page->kindButton()->currentTitle(), "产品建议");

    // Saving later saves the row turned to before.
    tap(page->kindButton());
    advance(300);
    // The wheel still stands at row 1, so Save takes "上网问题" and typeS becomes 1.
    tap(page->usePickViews()->saveButton());
    advance(300);
    EXPECT_EQ(panelY(), hidden);
    EXPECT_EQ(page->typeS(), 1);
    EXPECT_EQ(page->kindButton()->currentTitle(), "上网问题");

    page->allTextView()->setPlainText("晚上上网很慢");
    tap(page->submitButton());
    ASSERT_TRUE(waitFor([&] { return sent().size() == 1; }));
    // The chosen row's index goes as the type.
    EXPECT_EQ(sent()[0].toObject()["json"].toObject()["type"], "1");
    EXPECT_EQ(sent()[0].toObject()["json"].toObject()["content"], "晚上上网很慢");
}

TEST_F(FeedbackPage, ARefusedOrFailedSubmissionSaysSoAndKeepsTheEntries)
{
    struct Case
    {
        const char *what;
        const char *fault;
        QString text;
    };
    // Blanks pass the empty-text check, go as typed and are refused by the portal; the other two
    // cases inject a refusal code and a server error into the simulated portal.
    const Case cases[] = {
        // Blanks only count as a text and go as typed; the portal refuses them.
        {"refused in the reply", "", "   "},
        {"refused by its code", "submitQuestion=code:11:系统繁忙@1", "网速慢"},
        {"no reply", "submitQuestion=http500@1", "晚上上网很慢"},
    };
    // Counts submissions, so each wait looks for exactly one more request.
    int sends = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An empty fault string leaves the portal unchanged.
        if (*c.fault)
            addFault(QString::fromUtf8(c.fault));
        fill(phone, c.text);
        tap(page->submitButton());
        ++sends;
        ASSERT_TRUE(waitFor([&] { return sent().size() == sends; }));
        EXPECT_EQ(sent().last().toObject()["json"].toObject()["content"], c.text);
        ASSERT_TRUE(waitFor([] { return !alertMessage().isEmpty(); }));
        EXPECT_EQ(alertTitle(), "");
        EXPECT_EQ(alertMessage(), "提交失败！");
        EXPECT_EQ(alertButtons(), QStringList{"确定"});
        // Every failure ends with the same message and with the HUD gone.
        EXPECT_FALSE(page->HUD() && page->HUD()->isShowing());
        clearAlerts();
        // Three seconds, past the two-second wait of an accepted submission, show that neither
        // thanks nor leaving follows a failure.
        advance(3000);
        EXPECT_TRUE(thanks.isEmpty());
        EXPECT_EQ(nav()->topViewController(), page.data());
        EXPECT_EQ(page->phonetextField()->text(), phone);
        EXPECT_EQ(page->allTextView()->toPlainText(), c.text);
    }

    // The page can send again.
    tap(page->submitButton());
    // After three failures the page still sends.
    ASSERT_TRUE(waitFor([&] { return sent().size() == sends + 1; }));
}

TEST_F(FeedbackPage, TheContactClearButtonShowsOnlyWhileEditing)
{
    QLineEdit *field = page->phonetextField();
    ASSERT_EQ(field->text(), phone);
    // Where the clear button sits: the field's right end.
    const auto clearButtonPainted = [&] {
        const QImage image = tide::test::grabWidget(field);
        const qreal dpr = image.devicePixelRatio();
        // The clear button's place is the rightmost 26 points, scaled by the image's device pixel
        // ratio; a pixel counts when it is mostly opaque (alpha above 128) and darker than grey
        // 200, and more than four such pixels mean the button is drawn.
        const QRect end(int((field->width() - 26) * dpr), 0, int(26 * dpr), image.height());
        int dark = 0;
        for (int y = end.top(); y <= end.bottom(); ++y)
            for (int x = end.left(); x <= end.right(); ++x)
                dark += qAlpha(image.pixel(x, y)) > 128 && qGray(image.pixel(x, y)) < 200;
        return dark > 4;
    };
    // The number is centred and ends well before the button's place.
    EXPECT_FALSE(clearButtonPainted());
    // The window is activated so that setFocus really gives the field focus and editing starts.
    field->window()->activateWindow();
    field->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(waitFor(clearButtonPainted));
    // Moving focus to the text view ends editing, so the button has to vanish.
    page->allTextView()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(waitFor([&] { return !clearButtonPainted(); }));
}

TEST_F(FeedbackPage, KeyboardKeysGiveUpTheKeyboard)
{
    page->allTextView()->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(page->keyboardBar()->isVisible());
    // The first tide::Button inside the keyboard bar is taken as its done key.
    QWidget *done = page->keyboardBar()->findChild<tide::Button *>();
    ASSERT_TRUE(done);
    tap(done);
    EXPECT_FALSE(page->allTextView()->hasFocus());
    EXPECT_FALSE(page->keyboardBar()->isVisible());

    page->phonetextField()->setFocus();
    // Return in the contact field gives up focus as well.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(page->phonetextField(), &enter);
    EXPECT_FALSE(page->phonetextField()->hasFocus());
}

TEST_F(FeedbackPage, PageViewIsLoggedWhileShown)
{
    auto kinds = [] {
        QStringList out;
        for (const QJsonObject &e : tide::AnalyticsKit::entries())
            if (e.value("page").toString() == "MeOpinionViewController")
                out << e.value("kind").toString();
        return out;
    };
    // Pushing logs page_begin; popping logs page_end, with nothing in between.
    EXPECT_EQ(kinds(), QStringList{"page_begin"});
    nav()->popViewController(false);
    nav()->finishTransitions();
    EXPECT_EQ(kinds(), (QStringList{"page_begin", "page_end"}));
}
