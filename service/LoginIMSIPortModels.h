#pragma once
// The silent re-login with the phone number, SIM identity and device
// identifier kept in the keychain. The application starts it when the last
// login is stale, and every request whose session has gone (result code 21)
// starts it with callbacks that do nothing, so the next request finds the new
// session key under "backKey".
#include "platform/Text.h"
#include "service/PortRequest.h"

#include <QString>

class LoginIMSIPortModels
{
public:
    // Success: the reply's "tips" as text ("(null)" when it has none).
    // Failure: "登陆失败" at once, sending nothing, when the keychain lacks the
    // phone number, the SIM identity or the device identifier; "登陆失败！"
    // when the portal refuses; the transport error's full description.
    // Either callback may be empty.
    static void loginIMSIWithSuccess(PortSuccessBlock<QString> Success, PortFailureBlock andFalure);

    // The login key of a device: the fixed part the portal shares
    // (tide::Settings::loginKeyPrefix()) followed by the last 8 characters of
    // the device identifier (all of it when it is shorter).
    static QString loginKeyWithDeviceId(const QString &deviceId);
};
