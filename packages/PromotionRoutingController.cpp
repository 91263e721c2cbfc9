/*
 * Routes a tapped promotion by its order way and carries out the order or text message that way
 * asks for. For way "1", gotoBenefitvc keeps the order code in m_orderData and shows the
 * confirmation. Its button 1 reaches alertView, which counts the event and passes m_orderData
 * through orderFlowNow to PackageOrder::send. Way "2" goes through showMessageController to the
 * composer, whose result comes back in messageComposeViewController. The static
 * storeUsersActionInDBWithViewCode counts view visits in the click table.
 */
#include "packages/PromotionRoutingController.h"

#include "app/StatEventDao.h"
#include "common/MyNavgationView.h"
#include "common/NSStringAddition.h"
#include "navigation/BrowserViewController.h"
#include "packages/benefitsDetail.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "store/BVDataUsageDB.h"
#include "store/UsersActionsDatas.h"

PromotionRoutingController::PromotionRoutingController(QObject *parent)
    : tide::ViewController(parent)
{
}

PromotionRoutingController::~PromotionRoutingController()
{
    // The composer is held only by a guarded pointer and may outlive this controller; clearing its
    // delegate stops it from reporting to a destroyed object.
    if (m_composer)
        m_composer->setMessageComposeDelegate(nullptr);
}

tide::PackageOrder::Style PromotionRoutingController::orderStyle() const
{
    // The default style; subclasses override orderStyle to change the counting, the success tag,
    // the re-arming or the failure title.
    return tide::PackageOrder::Style{};
}

void PromotionRoutingController::gotoBenefitvc(const ManageDatasPort &data)
{
    // The detail is built for every way so that its managerData gives the order way; it is deleted
    // at the end unless way "0" pushed it.
    auto *detail = new benefitsDetail;
    detail->setManagerData(data);
    const tide::Text way = detail->managerData().manageOrderway;
    tide::NavigationController *nav = navigationController();
    // A detail page with no navigation controller to push it falls through to the delete below.
    if (way == tide::Text(QStringLiteral("0"))) {
        if (nav) {
            nav->pushViewController(detail, false);
            return;
        }
    } else if (way == tide::Text(QStringLiteral("1"))) {
        // The code is held until the confirmation is answered; alertView then sends it.
        m_orderData = tide::formatObject(data.manageOrdercode);
        auto *alert = new tide::AlertView(QStringLiteral("立即办理"), QStringLiteral("确定是否订购流量"),
                                          QStringLiteral("取消"), {QStringLiteral("确定订购")});
        alert->setTag(kConfirmTag);
        // The alert may outlive the screen; the guarded pointer drops the click once the
        // controller is gone.
        QPointer<PromotionRoutingController> self(this);
        alert->setClickedHandler([self](tide::AlertView *a, int index) {
            if (self)
                self->alertView(a, index);
        });
        alert->show();
    } else if (way == tide::Text(QStringLiteral("2"))) {
        showMessageController(data.manageOrdercode);
    } else if (way == tide::Text(QStringLiteral("3"))) {
        if (nav) {
            auto *browser = new BrowserViewController;
            browser->setBrowserDatas(data);
            nav->pushViewController(browser, true);
        }
    }
    delete detail;
}

void PromotionRoutingController::alertView(tide::AlertView *alert, int clickedButtonAtIndex)
{
    // Only button 1 of the confirmation orders; other buttons, and alerts routed here that carry
    // another tag, do nothing.
    if (!alert || alert->tag() != kConfirmTag || clickedButtonAtIndex != 1)
        return;
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::SureOrder), std::nullopt, 1);
    orderFlowNow(m_orderData);
}

void PromotionRoutingController::orderFlowNow(const tide::Text &code)
{
    // The returned overlay goes into a guarded pointer, which reads null once the overlay is
    // destroyed.
    m_HUD = tide::PackageOrder::send(view(), tide::formatObject(code), orderStyle());
}

void PromotionRoutingController::showMessageController(const tide::Text &orderCode)
{
    // Without text sending only a notice shows; its clicks go through alertView like those of the
    // screen's other alerts.
    if (!tide::MessageComposer::canSendText()) {
        auto *alert = new tide::AlertView(QStringLiteral("提示信息"), QStringLiteral("设备没有短信功能"),
                                          QStringLiteral("确定"));
        QPointer<PromotionRoutingController> self(this);
        alert->setClickedHandler([self](tide::AlertView *a, int index) {
            if (self)
                self->alertView(a, index);
        });
        alert->show();
        return;
    }
    // A code that makes no message presents nothing, and m_composer keeps whatever composer it
    // held before.
    if (tide::MessageComposer *composer = tide::PackageOrder::presentTextMessage(orderCode, this, view()))
        m_composer = composer;
}

void PromotionRoutingController::messageComposeViewController(tide::MessageComposer *composer,
                                                              tide::MessageComposeResult didFinishWithResult)
{
    // The composer goes first, then a notice with the text for the result.
    if (composer)
        composer->dismiss();
    const QString message = tide::PackageOrder::composeResultText(didFinishWithResult);
    auto *alert = new tide::AlertView(QStringLiteral("提示信息"), message, QStringLiteral("确定"));
    QPointer<PromotionRoutingController> self(this);
    alert->setClickedHandler([self](tide::AlertView *a, int index) {
        if (self)
            self->alertView(a, index);
    });
    alert->show();
}

void PromotionRoutingController::storeUsersActionInDBWithViewCode(const QString &viewCode)
{
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    // Every row whose view code matches is rewritten with its count plus one and the current time;
    // with no match, a row with count 1 is inserted.
    bool matched = false;
    const auto rows = db.queryuserActionsTable();
    if (rows) {
        for (const UsersActionsDatas &row : *rows) {
            if (row.cfunidData != tide::Text(viewCode))
                continue;
            matched = true;
            UsersActionsDatas updated;
            updated.cfunidData = viewCode;
            // The stored count is read as an integer and written back one higher, e.g. "4" becomes
            // "5".
            updated.clicksData = tide::cformat("%d", tide::intValue(row.clicksData.value_or(QString())) + 1);
            updated.ceneratedateData = NSStringAddition::getnowTimewithYMDHMS();
            db.updateDataWithuserActionsData(updated);
        }
    }
    if (!matched) {
        UsersActionsDatas added;
        added.cfunidData = viewCode;
        added.clicksData = QStringLiteral("1");
        added.ceneratedateData = NSStringAddition::getnowTimewithYMDHMS();
        db.insertDataWithuserActionsData(added);
    }
}
