#pragma once
// The screens that list promotions (the packages tab's banners, the list of
// further promotions, the recommendations screen) route a tapped promotion
// by its order way with these operations:
//   "0"  the promotion detail page, pushed without animation;
//   "1"  a confirmation alert (tag 333), then the order request;
//   "2"  the text-message composer, addressed and filled in from the order
//        code "number:text" (the user sends it);
//   "3"  the in-app browser with the promotion's name and address, animated;
//   any other way: nothing.
#include "packages/PackageOrder.h"
#include "platform/Text.h"
#include "platform/services/MessageComposer.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewController.h"
#include "store/ManageDatasPort.h"

#include <QPointer>

namespace tide {
class AlertView;
}

class PromotionRoutingController : public tide::ViewController, public tide::MessageComposeDelegate
{
    Q_OBJECT
public:
    static constexpr int kConfirmTag = 333;
    static constexpr int kSuccessTag = 102;

    explicit PromotionRoutingController(QObject *parent = nullptr);
    ~PromotionRoutingController() override;

    // Routes a promotion by its order way.
    void gotoBenefitvc(const ManageDatasPort &data);
    // The delegate of the screen's alerts: only the confirmation's button 1
    // orders.
    virtual void alertView(tide::AlertView *alert, int clickedButtonAtIndex);
    // Sends the order of a product code and reports its result.
    void orderFlowNow(const tide::Text &code);
    // Opens the text-message composer for an order code "number:text".
    void showMessageController(const tide::Text &orderCode);
    // The composer's result: dismissed, then a notice of what happened.
    void messageComposeViewController(tide::MessageComposer *composer,
                                      tide::MessageComposeResult didFinishWithResult) override;

    tide::Text orderData() const { return m_orderData; }
    void setOrderData(const tide::Text &data) { m_orderData = data; }
    tide::ProgressHUD *HUD() const { return m_HUD; }
    // The composer on screen, if any.
    tide::MessageComposer *messageComposer() const { return m_composer; }

    // Counts one visit of a view in the click table (userActionTable).
    static void storeUsersActionInDBWithViewCode(const QString &viewCode);

protected:
    // How this screen's order by request looks (the packages tab's by default).
    virtual tide::PackageOrder::Style orderStyle() const;

private:
    tide::Text m_orderData;
    QPointer<tide::ProgressHUD> m_HUD;
    QPointer<tide::MessageComposer> m_composer;
};
