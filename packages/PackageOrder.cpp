#include "packages/PackageOrder.h"

#include "app/AppDelegate.h"
#include "app/StatEventDao.h"
#include "platform/AlertView.h"
#include "platform/Scheduler.h"
#include "service/ManageOrderPortModels.h"

#include <QCoreApplication>
#include <QStringList>

namespace tide {

void PackageOrder::rearmDataReminders()
{
    if (AppDelegate *app = AppDelegate::sharedDelegate()) {
        app->setflag(0, 1);
        app->setflag(2, 1);
    }
}

ProgressHUD *PackageOrder::send(QWidget *view, const QString &code, const Style &style)
{
    QPointer<ProgressHUD> hud = ProgressHUD::showHUDAddedTo(view, true);
    hud->hide(true, kNoAnswerMs);

    ManageOrderPortModels::manageOrderFlowUsageCode(
        code,
        [hud, style](const QStringList &texts) {
            if (style.countsSuccess)
                StatEventDao::tallyEvent(QString::fromLatin1(events::SuccessOrder), std::nullopt, 1);
            if (hud) {
                hud->setMode(ProgressHUD::CustomView);
                hud->hide(true, 2000);
            }
            const QString serial = texts.isEmpty() ? QStringLiteral("(null)") : texts.last();
            // The alert comes whether or not the screen is still there: the
            // order went through.
            Scheduler::instance().after(kSuccessPauseMs, QCoreApplication::instance(), [serial, style] {
                auto *alert = new AlertView(QStringLiteral("订购成功！"), QStringLiteral("订购流水号：%1").arg(serial),
                                            QStringLiteral("确定"));
                alert->setTag(style.successTag);
                if (style.successRearmsReminders)
                    alert->setClickedHandler([](AlertView *, int) { rearmDataReminders(); });
                alert->show();
            });
        },
        [hud, style](const QString &text) {
            if (hud)
                hud->hide(true);
            auto *alert = new AlertView(style.failureTitle, text, QStringLiteral("确定"));
            alert->show();
        });
    return hud;
}

QString PackageOrder::composeResultText(MessageComposeResult result)
{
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

} // namespace tide
