#pragma once
// The silent re-login with the phone number, SIM identity and device
// identifier kept in the keychain. The application starts it when the last
// login is stale, and the request frame (service/PortRequest.h) when a
// request's session has gone (result code 21), to send the request again
// with the new session key stored under "backKey".
//
// One re-login at a time: a call while one is under way for the login in
// force sends nothing and joins it, its callbacks hearing that one's
// outcome. A re-login belongs to the login in force when it starts
// (SessionKeys::loginInForce): once a log-out or a login by the user has
// ended that login, its answer stores nothing and its callers hear that it
// ended (Outcome::ended), and a call then starts a re-login of its own.
// Everything runs on the main thread.
#include "platform/Text.h"
#include "service/PortRequest.h"
#include "service/SoapService.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

class LoginIMSIPortModels
{
public:
    // Success: the reply's "tips" as text ("(null)" when it has none).
    // Failure: "登陆失败" at once, sending nothing, when the keychain lacks the
    // phone number, the SIM identity or the device identifier; "登陆失败！"
    // when the portal refuses; the transport error's full description.
    // Neither runs when the login it was for has ended first. Either
    // callback may be empty.
    static void loginIMSIWithSuccess(PortSuccessBlock<QString> Success, PortFailureBlock andFalure);

    // How a re-login ended, as the request frame hears it.
    struct Outcome
    {
        bool loggedIn = false;
        QString text; // the success or failure text above
        // A failure without a reply (connection, time-out, HTTP status).
        std::optional<SoapError> transportError;
        // The login it was for ended (a log-out, a login by the user) before
        // its answer came: nothing was stored, and nothing of that login may
        // go on. Neither a success nor a failure.
        bool ended = false;
    };
    // The same re-login (or the one under way), its outcome whole.
    static void renewSession(std::function<void(const Outcome &)> done);
    // Whether a re-login is under way for the login in force.
    static bool isUnderWay();

    // How many re-logins have ended in this run; a request notes it when it
    // is sent.
    static quint64 endedSoFar();
    // The failure of the last re-login, when that one failed for the login in
    // force while renewing the session key given, and had not ended when
    // endedSoFar() was endedThen: what a request sent then with that key
    // hears of its code 21, rather than a re-login of its own. A request sent
    // after the failure, or with another key, hears nothing here.
    static std::optional<Outcome> failureBefore(const tide::Text &sessionKey, quint64 endedThen);

    // The login key of a device: the fixed part the portal shares
    // (tide::Settings::loginKeyPrefix()) followed by the last 8 characters of
    // the device identifier (all of it when it is shorter).
    static QString loginKeyWithDeviceId(const QString &deviceId);
};
