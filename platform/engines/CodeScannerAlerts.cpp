#include "platform/engines/CodeScannerAlerts.h"

#include "platform/ui/AlertView.h"

#include <QList>
#include <QPointer>
#include <utility>

namespace tide {

namespace {

// The alerts told, until they are deleted: the main thread's alone, and
// never destroyed (nothing of them is left to do at the end of the process).
QList<QPointer<AlertView>> &missingAlerts()
{
    static auto *alerts = new QList<QPointer<AlertView>>;
    return *alerts;
}

QList<QPointer<AlertView>> &cannotStartAlerts()
{
    static auto *alerts = new QList<QPointer<AlertView>>;
    return *alerts;
}

void tell(QList<QPointer<AlertView>> &told, const QString &message)
{
    told.removeAll(nullptr);
    // Not twice in a row: the one on the screen says it already.
    if (AlertView *shown = AlertView::current(); shown && told.contains(shown))
        return;
    told.append(AlertView::show(QStringLiteral("提示信息"), message, QStringLiteral("确定")));
}

} // namespace

QString CodeScannerAlerts::missingMessage()
{
    return QStringLiteral("未安装扫码组件，无法识别二维码和条形码");
}

void CodeScannerAlerts::tellMissing()
{
    tell(missingAlerts(), missingMessage());
}

QString CodeScannerAlerts::cannotStartMessage()
{
    return QStringLiteral("扫码组件无法启动，暂时无法识别二维码和条形码");
}

void CodeScannerAlerts::tellCannotStart()
{
    tell(cannotStartAlerts(), cannotStartMessage());
}

void CodeScannerAlerts::readerRuns()
{
    // Each is taken out of the queue at once, deleted later; one already
    // answered or dropped is only deleted (again) later.
    for (QList<QPointer<AlertView>> *told : {&missingAlerts(), &cannotStartAlerts()}) {
        for (const QPointer<AlertView> &alert : std::exchange(*told, {})) {
            if (alert)
                alert->dismiss();
        }
    }
}

} // namespace tide
