// The invitation-code pop-up over the share page, against the simulated
// portal: empty entries, accepted and refused codes, transport failures,
// cancelling, and a reply that arrives after the page has gone.
#include "SharePagesFixture.h"

#include "platform/images/Images.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/View.h"
#include "store/BVEncryptionKeyStore.h"
#include "usercentre/InvateCode.h"
#include "usercentre/MeShareViewController.h"

#include <QLineEdit>

using namespace sharepagestest;

namespace {

// Each test pushes a new share page and waits for its one getSpreadRanks request and its rank
// list, so the page's own first loads are over before the pop-up is used.
class InvitationPopup : public SharePagesTest
{
protected:
    void SetUp() override
    {
        SharePagesTest::SetUp();
        page = new MeShareViewController;
        push(page);
        // Let the page's own first loads finish.
        ASSERT_TRUE(waitFor([&] { return requestsOf("getSpreadRanks").size() == 1 && page->hasSpeadRankArray(); }));
    }

    InvateCode *openPopup()
    {
        // Tapping the invite button adds an InvateCode to the window; EXPECT rather than ASSERT
        // lets the helper return null, which callers check.
        tap(page->yaoqingma());
        InvateCode *popup = window()->findChild<InvateCode *>();
        EXPECT_TRUE(popup);
        return popup;
    }

    // Opens the pop-up, types the text and submits it.
    QPointer<InvateCode> submit(const QString &text)
    {
        // A QPointer, so the caller can tell when the pop-up has been deleted.
        QPointer<InvateCode> popup = openPopup();
        if (!popup)
            return popup;
        type(popup->pageTextField(), text);
        tap(popup->submitButton());
        return popup;
    }

    int confirmations() const { return requestsOf("confirmRelation").size(); }

    QPointer<MeShareViewController> page;
};

} // namespace

TEST_F(InvitationPopup, OpensOverTheWindowWithTheKeyboardOnItsField)
{
    InvateCode *popup = openPopup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->parentWidget(), window());
    // The pop-up covers the whole 320 by 568 window, with its card 10 in from the left and 100
    // down, and the field has focus straight away.
    EXPECT_EQ(tide::frame(popup), QRectF(0, 0, 320, 568));
    EXPECT_EQ(tide::frame(popup->card()).topLeft(), QPointF(10, 100));
    EXPECT_TRUE(popup->pageTextField()->hasFocus());
    EXPECT_EQ(popup->pageTextField()->placeholderText(), "请输入邀请码或邀请人手机号码");
    EXPECT_EQ(popup->submitButton()->currentTitle(), "提交");
    EXPECT_EQ(popup->cancelButton()->currentTitle(), "取消");
    screenshot("invitation-popup");
}

TEST_F(InvitationPopup, AnEmptyEntryOnlyReminds)
{
    // A null string, blanks, and the words "null" and "(null)" all count as no entry: a reminder
    // with two buttons, nothing sent and nothing stored.
    for (const QString &text : {QString(), QStringLiteral("   "), QStringLiteral("null"), QStringLiteral("(null)")}) {
        QPointer<InvateCode> popup = submit(text);
        ASSERT_TRUE(popup);
        EXPECT_EQ(alertTitle(), "温馨提示：") << text.toStdString();
        EXPECT_EQ(alertMessage(), "亲，您还没有输入邀请码喔！");
        EXPECT_EQ(alertButtons(), (QStringList{"去输入", "取消"}));
        clearAlerts();
        EXPECT_TRUE(popup->isVisible()) << "the pop-up stays with its text";
        EXPECT_EQ(popup->pageTextField()->text(), text);
        // Cancel closes this pop-up so that the next pass opens a new one.
        tap(popup->cancelButton());
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(confirmations(), 0);
    EXPECT_EQ(stored("isHasedYaoQing"), std::nullopt);
}

TEST_F(InvitationPopup, AnAcceptedCodeIsStoredAndHidesTheInviteButton)
{
    // Sent exactly as typed, blanks included.
    QPointer<InvateCode> popup = submit(" YZ2015 ");
    ASSERT_TRUE(popup);
    // The pop-up is taken off the window while the request runs but still exists; it is deleted
    // only after the reply.
    EXPECT_EQ(popup->parentWidget(), nullptr) << "the pop-up leaves the window while the request runs";
    ASSERT_TRUE(page->HUD());
    EXPECT_TRUE(page->HUD()->isShowing());
    ASSERT_TRUE(page->yaoqingma()) << "the invite button stays while the submission runs";

    ASSERT_TRUE(waitFor([] { return !alertMessage().isEmpty(); }));
    EXPECT_EQ(alertMessage(), "填写成功！您和好友各获得50M流量");
    EXPECT_EQ(alertTitle(), "");
    EXPECT_EQ(alertButtons(), QStringList{"OK"});
    // An accepted code stores "1" and removes the invite button, and the middle button's image
    // becomes ShareBarBtn.png.
    EXPECT_EQ(stored("isHasedYaoQing"), QStringLiteral("1"));
    EXPECT_EQ(page->yaoqingma(), nullptr);
    EXPECT_EQ(page->middlebtns()->image().toImage(), tide::imageNamed("ShareBarBtn.png").toImage());

    const QJsonArray sent = requestsOf("confirmRelation");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].toObject()["operation"], "up");
    EXPECT_EQ(sent[0].toObject()["action"], "SpreadAction");
    // The text goes unchanged in "invitation", with the subscriber's number as usertel.
    EXPECT_EQ(sent[0].toObject()["json"].toObject(), (QJsonObject{{"usertel", phone}, {"invitation", " YZ2015 "}}));
    advance(1000);
    EXPECT_FALSE(page->HUD() && page->HUD()->isShowing());
    // After a second the HUD is gone, and the pop-up is deleted once its reply is handled.
    EXPECT_TRUE(waitFor([&] { return !popup; })) << "the pop-up goes once its reply is handled";
    clearAlerts();
    screenshot("share-page-after-invitation");
}

TEST_F(InvitationPopup, RefusedOrFailedSubmissionsStoreZeroAndKeepTheButton)
{
    struct Case
    {
        const char *fault;
        QString text;
        QString message;
    };
    // "ZZZZ" and the subscriber's own number are refused by the simulated portal itself; the third
    // case injects a refusal code whose text becomes the message.
    const Case cases[] = {
        {"", "ZZZZ", "邀请码不存在，请核对后重新输入"},
        {"", phone, "不能填写自己的邀请码"},
        {"confirmRelation=code:14:今天的邀请已满@1", "YZ2015", "今天的邀请已满"},
    };
    for (const Case &c : cases) {
        // "1" is stored before each case, so reading "0" afterwards shows the failure wrote it.
        store("1", "isHasedYaoQing");
        if (*c.fault)
            addFault(QString::fromUtf8(c.fault));
        submit(c.text);
        ASSERT_TRUE(waitFor([] { return !alertMessage().isEmpty(); })) << c.text.toStdString();
        EXPECT_EQ(alertMessage(), c.message);
        EXPECT_EQ(alertButtons(), QStringList{"OK"});
        EXPECT_EQ(stored("isHasedYaoQing"), QStringLiteral("0"));
        ASSERT_TRUE(page->yaoqingma());
        EXPECT_TRUE(page->yaoqingma()->isVisible());
        clearAlerts();
        // A second passes so that the HUD closes before the next case.
        advance(1000);
    }

    // No connection: the program's words for it (the transport's own
    // diagnosis goes to the log), and "0".
    addFault("confirmRelation=drop");
    submit("YZ2015");
    // Allows up to a scaled 40 seconds for the dropped connection to be reported, far longer than
    // the other waits.
    ASSERT_TRUE(waitFor([] { return !alertMessage().isEmpty(); }, tide::test::scaledMs(40000)));
    // The alert shows the program's own words for a lost connection, and "0" is stored as for a
    // refusal.
    EXPECT_EQ(alertMessage(), "网络连接已中断。");
    EXPECT_EQ(stored("isHasedYaoQing"), QStringLiteral("0"));
    EXPECT_TRUE(page->yaoqingma());
}

TEST_F(InvitationPopup, CancelStoresAndSendsNothing)
{
    // "1" is stored after the page has loaded, so the invite button is still shown.
    store("1", "isHasedYaoQing");
    // The page was opened before the key changed, so its button is there.
    QPointer<InvateCode> popup = openPopup();
    ASSERT_TRUE(popup);
    type(popup->pageTextField(), "YZ2015");
    tap(popup->cancelButton());
    // Cancel deletes the pop-up and leaves the stored value, the request count and the alerts
    // untouched.
    EXPECT_TRUE(waitFor([&] { return !popup; }));
    EXPECT_EQ(stored("isHasedYaoQing"), QStringLiteral("1"));
    EXPECT_EQ(confirmations(), 0);
    EXPECT_EQ(alertMessage(), "");
}

TEST_F(InvitationPopup, AReplyAfterThePageHasGoneIsStillStoredAndShown)
{
    // The portal holds its answer until the page has gone.
    addFault("confirmRelation=hold");
    // The portal holds the reply, and the page is popped and deleted before the reply is released.
    submit("YZ2015");
    nav()->popViewController(false);
    nav()->finishTransitions();
    ASSERT_TRUE(waitFor([&] { return !page; }));
    releaseHeld("confirmRelation");
    // The reply is still handled with the page gone: the alert shows and "1" is stored.
    ASSERT_TRUE(waitFor([] { return !alertMessage().isEmpty(); }));
    EXPECT_EQ(alertMessage(), "填写成功！您和好友各获得50M流量");
    EXPECT_EQ(stored("isHasedYaoQing"), QStringLiteral("1"));
}

TEST_F(InvitationPopup, OnlyTheAnswerOfThePortalDecidesTheStoredOutcome)
{
    struct Case
    {
        const char *what;
        const char *fault;
        tide::Text before;
        QString after;
        QString message; // empty: the transport error's words, whatever they are
    };
    // A failed transport leaves a stored "1" alone but writes "0" otherwise (nothing stored, or
    // "0"); a refusal writes "0" even over "1"; an accepted reply with no tips shows
    // InvateCode::acceptedText() and stores "1"; a reply with no result code shows its error and
    // keeps "1".
    const Case cases[] = {
        {"no reply after an accepted code", "confirmRelation=http500@1", QString("1"), "1", ""},
        {"no reply, nothing accepted yet", "confirmRelation=http500@1", std::nullopt, "0", ""},
        {"no reply after a refusal", "confirmRelation=http500@1", QString("0"), "0", ""},
        {"refused after an accepted code", "confirmRelation=code:14:今天的邀请已满@1", QString("1"), "0", "今天的邀请已满"},
        {"accepted without tips", "confirmRelation=message:{}@1", QString("0"), "1", InvateCode::acceptedText()},
        {"a reply without a result code", "confirmRelation=emptycode@1", QString("1"), "1",
         "服务器返回的数据有误，请稍后再试！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A page opened afresh shows its invite button; the outcome stored
        // before is set once it is there.
        nav()->popViewController(false);
        nav()->finishTransitions();
        // The key is deleted and a fresh page made, so the invite button is there whatever the
        // last case stored; the case's starting value is stored only after that.
        BVEncryptionKeyStore::deleteValueForKey(QStringLiteral("isHasedYaoQing"));
        page = new MeShareViewController;
        push(page);
        ASSERT_TRUE(waitFor([&] { return page->hasSpeadRankArray(); }));
        if (c.before)
            store(*c.before, "isHasedYaoQing");
        addFault(QString::fromUtf8(c.fault));
        submit("YZ2015");
        ASSERT_TRUE(waitFor([] { return !alertMessage().isEmpty(); }));
        // Transport errors carry their own wording, so only the other messages are compared.
        if (!c.message.isEmpty()) {
            EXPECT_EQ(alertMessage(), c.message);
        }
        EXPECT_EQ(alertButtons(), QStringList{"OK"});
        EXPECT_EQ(stored("isHasedYaoQing"), c.after);
        // The page offers the invitation again only when none stands.
        EXPECT_EQ(page->yaoqingma() != nullptr, c.after != "1");
        clearAlerts();
        advance(1000);
    }
}
