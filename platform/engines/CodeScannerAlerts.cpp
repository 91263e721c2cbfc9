#include "platform/engines/CodeScannerAlerts.h"

#include "platform/ui/AlertView.h"

#include <QPointer>
#include <utility>

namespace tide {

namespace {

// The alerts that stand, the main thread's alone.
QPointer<AlertView> &missingAlert()
{
    static QPointer<AlertView> alert;
    return alert;
}

QPointer<AlertView> &cannotStartAlert()
{
    static QPointer<AlertView> alert;
    return alert;
}

void tell(QPointer<AlertView> &standing, const QString &message)
{
    if (standing)
        return;
    auto *alert = new AlertView(QStringLiteral("提示信息"), message, QStringLiteral("确定"));
    // Answered, it no longer stands, though it is deleted later.
    alert->setClickedHandler([&standing](AlertView *, int) { standing = nullptr; });
    standing = alert;
    alert->show();
}

} // namespace

QString CodeScannerAlerts::missingMessage()
{
    return QStringLiteral("未安装扫码组件，无法识别二维码和条形码");
}

void CodeScannerAlerts::tellMissing()
{
    tell(missingAlert(), missingMessage());
}

QString CodeScannerAlerts::cannotStartMessage()
{
    return QStringLiteral("扫码组件无法启动，暂时无法识别二维码和条形码");
}

void CodeScannerAlerts::tellCannotStart()
{
    tell(cannotStartAlert(), cannotStartMessage());
}

void CodeScannerAlerts::readerRuns()
{
    // Taken out of the queue at once, deleted later.
    for (QPointer<AlertView> *standing : {&missingAlert(), &cannotStartAlert()}) {
        if (AlertView *alert = std::exchange(*standing, nullptr))
            alert->dismiss();
    }
}

} // namespace tide
