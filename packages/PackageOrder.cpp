/*
 * Runs one order request with its progress overlay and alerts, and turns order codes into text
 * messages. send puts the overlay over the view and passes the code to the order port. On success
 * it counts the event when the style asks, switches the overlay to its custom view, hides it after
 * 2000 ms, then schedules the success alert kSuccessPauseMs later. On failure it hides the overlay
 * and shows the failure alert with the port's text. textMessageOf splits a code into recipient and
 * body, and presentTextMessage fills a composer from it.
 */
#include "packages/PackageOrder.h"

#include "app/AppDelegate.h"
#include "app/StatEventDao.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/AlertView.h"
#include "service/ManageOrderPortModels.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

namespace tide {

// Sets flags 0 and 2 of the application delegate to 1; with no shared delegate nothing happens.
void PackageOrder::rearmDataReminders()
{
    if (AppDelegate *app = AppDelegate::sharedDelegate()) {
        app->setflag(0, 1);
        app->setflag(2, 1);
    }
}

ProgressHUD *PackageOrder::send(QWidget *view, const QString &code, const Style &style)
{
    // A guarded pointer: both callbacks check it, so an overlay destroyed along with its view
    // before the reply comes is not touched.
    QPointer<ProgressHUD> hud = ProgressHUD::showHUDAddedTo(view, true);

    ManageOrderPortModels::manageOrderFlowUsageCode(
        code,
        [hud, style](const QStringList &texts) {
            if (style.countsSuccess)
                StatEventDao::tallyEvent(QString::fromLatin1(events::SuccessOrder), std::nullopt, 1);
            if (hud) {
                hud->setMode(ProgressHUD::CustomView);
                hud->hide(true, 2000);
            }
            // The serial is the last text of the reply, e.g. texts {"ok", "A123"} show A123; an
            // empty reply shows "(null)" in its place.
            const QString serial = texts.isEmpty() ? QStringLiteral("(null)") : texts.last();
            // The alert comes whether or not the screen is still there: the
            // order went through. It goes with the program (its delegate),
            // so none is left due once the program has ended.
            QObject *program = AppDelegate::sharedDelegate();
            // With no shared delegate the core application instance becomes the owner of the
            // delayed alert.
            if (!program)
                program = QCoreApplication::instance();
            // Only serial and style are captured, by value; by the time this runs the overlay is
            // already on its way out.
            Scheduler::instance().after(kSuccessPauseMs, program, [serial, style] {
                auto *alert = new AlertView(QStringLiteral("订购成功！"), QStringLiteral("订购流水号：%1").arg(serial),
                                            QStringLiteral("确定"));
                alert->setTag(style.successTag);
                // Only styles that ask for it get the handler, and since it ignores the index, any
                // button that dismisses the alert re-arms.
                if (style.successRearmsReminders)
                    alert->setClickedHandler([](AlertView *, int) { rearmDataReminders(); });
                alert->show();
            });
        },
        [hud, style](const QString &text) {
            // On failure the overlay hides at once, without the 2000 ms the success path waits.
            if (hud)
                hud->hide(true);
            auto *alert = new AlertView(style.failureTitle, text, QStringLiteral("确定"));
            alert->show();
        });
    return hud;
}

QString PackageOrder::composeResultText(MessageComposeResult result)
{
    // Failed and any value outside the three cases both reach the failure text after the switch.
    switch (result) {
    case MessageComposeResult::Cancelled:
        return QStringLiteral("发送取消");
    case MessageComposeResult::Sent:
        return QStringLiteral("发送成功");
    case MessageComposeResult::Failed:
        break;
    }
    return QStringLiteral("发送失败");
}

std::optional<PackageOrder::TextMessage> PackageOrder::textMessageOf(const Text &orderCode)
{
    // Built once; the anchored pattern must match the whole recipient, so "+123456" passes while
    // "12" (too short) or "12a" does not.
    static const QRegularExpression recipient(QRegularExpression::anchoredPattern(QStringLiteral("\\+?[0-9]{3,20}")));
    // No text at all makes no message.
    if (!orderCode)
        return std::nullopt;
    const qsizetype colon = orderCode->indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const QString number = orderCode->left(colon);
    if (!recipient.match(number).hasMatch())
        return std::nullopt;
    // The body starts after the last colon, so "12345:A:B" gives recipient "12345" and body "B";
    // with one colon both cuts fall at the same place.
    return TextMessage{number, orderCode->mid(orderCode->lastIndexOf(QLatin1Char(':')) + 1)};
}

MessageComposer *PackageOrder::presentTextMessage(const Text &orderCode, MessageComposeDelegate *delegate,
                                                  QWidget *presenter, const QString &title)
{
    const std::optional<TextMessage> message = textMessageOf(orderCode);
    if (!message)
        return nullptr;
    // Recipient, body and delegate are all set before present, so the delegate hears this
    // composer's result.
    auto *composer = new MessageComposer;
    composer->setRecipients({message->recipient});
    composer->setBody(message->body);
    composer->setMessageComposeDelegate(delegate);
    // An empty title leaves the composer's own window title.
    if (!title.isEmpty())
        composer->setWindowTitle(title);
    composer->present(presenter);
    return composer;
}

} // namespace tide
