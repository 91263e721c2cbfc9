#pragma once
// One order of a package or promotion by request, as every ordering screen
// runs it: the progress overlay over the screen's view, the order request,
// then on success the overlay's spinner goes, the overlay hides 2.0 s later
// and the success alert ("订购成功！", "订购流水号：<serial>") follows after
// 2 s, during which the overlay keeps the screen from taking input; on
// failure the overlay hides and the failure alert shows the text.
//
// A reply that ends the session (code 21) calls back neither way: the
// overlay goes at once, no alert shows and nothing is counted.
#include "platform/Text.h"
#include "platform/services/MessageComposer.h"
#include "platform/ui/ProgressHUD.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace tide {

class AlertView;

class PackageOrder
{
public:
    // The delay between the reply and the success alert.
    static constexpr qint64 kSuccessPauseMs = 2000;

    struct Style
    {
        // Count "SuccessOrder" on success.
        bool countsSuccess = true;
        // The success alert's tag.
        int successTag = 102;
        // Dismissing the success alert arms the data reminders again
        // (flags 0 and 2 of the application delegate).
        bool successRearmsReminders = false;
        // The failure alert's title.
        QString failureTitle = QStringLiteral("订购失败！");
    };

    // Sends the order of the code; the overlay goes over the view and is
    // returned (the caller keeps it as its HUD).
    static ProgressHUD *send(QWidget *view, const QString &code, const Style &style);

    // What a dismissed success alert does when it re-arms.
    static void rearmDataReminders();

    // What the alert says once the order's text message was sent, cancelled
    // or failed.
    static QString composeResultText(MessageComposeResult result);

    // The text message an order code of way "2" asks for: the part before
    // the first ":" is the recipient, the part after the last ":" the body.
    // Only a recipient of 3 to 20 digits, optionally after one "+", makes a
    // message; any other code (no ":", an empty or non-numeric recipient)
    // makes none.
    struct TextMessage
    {
        QString recipient;
        QString body;
    };
    static std::optional<TextMessage> textMessageOf(const Text &orderCode);

    // Presents the composer filled in with the order code's message over the
    // presenter (titled when a title is given); the user sends it or not.
    // Nothing, and no composer, when the code makes no message.
    static MessageComposer *presentTextMessage(const Text &orderCode, MessageComposeDelegate *delegate,
                                               QWidget *presenter, const QString &title = QString());
};

} // namespace tide
