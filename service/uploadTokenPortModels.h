#pragma once
// Hands the phone's push token to the push server: an HTTP form posted once
// to the push server's token address (tide::Settings::pushTokenUrl()), with
// no header of its own but the form's content type.
#include "service/PortRequest.h"

#include <QByteArray>
#include <QString>

class uploadTokenPortModels
{
public:
    // Posts "imei=…&usertel=…&token=…&softversion=…&brand=…" (the device
    // identifier, the phone number, the token, the system version and the
    // device's model in words). Success: the server's answer as text, for
    // any answer with a 2xx status. Failure: the error's localized message.
    static void uploadTokenWithTokenData(const QString &tokenData, PortSuccessBlock<QString> andSuccess,
                                         PortFailureBlock andFalure);

    // The form's body: each value percent-encoded as UTF-8 (every character
    // but letters, digits and "-._~"); an absent value is written "(null)".
    static QByteArray formBody(const QString &token);
};
