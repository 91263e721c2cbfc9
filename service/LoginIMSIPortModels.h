#pragma once
// The silent re-login with the phone number, SIM identity and device
// identifier kept in the keychain. The application starts it when the last
// login is stale, and the request frame (service/PortRequest.h) when a
// request's session has gone (result code 21), to send the request again
// with the new session key stored under "backKey".
//
// One re-login at a time: a call while one is under way sends nothing and
// joins it, its callbacks hearing that one's outcome. Everything runs on the
// main thread.
#include "platform/Text.h"
#include "service/PortRequest.h"
#include "service/SoapService.h"

#include <QString>
#include <functional>
#include <optional>

class LoginIMSIPortModels
{
public:
    // Success: the reply's "tips" as text ("(null)" when it has none).
    // Failure: "登陆失败" at once, sending nothing, when the keychain lacks the
    // phone number, the SIM identity or the device identifier; "登陆失败！"
    // when the portal refuses; the transport error's full description.
    // Either callback may be empty.
    static void loginIMSIWithSuccess(PortSuccessBlock<QString> Success, PortFailureBlock andFalure);

    // How a re-login ended, as the request frame hears it.
    struct Outcome
    {
        bool loggedIn = false;
        QString text; // the success or failure text above
        // A failure without a reply (connection, time-out, HTTP status).
        std::optional<SoapError> transportError;
    };
    // The same re-login (or the one under way), its outcome whole.
    static void renewSession(std::function<void(const Outcome &)> done);
    // Whether a re-login is under way.
    static bool isUnderWay();

    // The login key of a device: the fixed part the portal shares
    // (tide::Settings::loginKeyPrefix()) followed by the last 8 characters of
    // the device identifier (all of it when it is shorter).
    static QString loginKeyWithDeviceId(const QString &deviceId);
};
