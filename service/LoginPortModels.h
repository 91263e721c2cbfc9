#pragma once
// Login with the phone number and the verification code sent by SMS.
#include "platform/disk/DiskWriter.h"
#include "service/PortRequest.h"

#include <QString>

class LoginPortModels
{
public:
    // Stores the phone number under "userKey" and in the keychain at once
    // (both stay whatever the outcome). Success: the reply's "tips" as text
    // ("(null)" when it has none). Failure: the reply's message when the
    // portal refuses, "登陆失败！" when it does not accept the login, or the
    // transport error's localized description. kept hears, on the writer
    // thread, whether what an accepted login keeps (the number, the session
    // key, the SIM identity, the login state) reached the disk; nothing for
    // a login that is not accepted.
    static void loginWithPhoneNumber(const QString &phoneNumber, const QString &andRandomcode,
                                     PortSuccessBlock<QString> andSuccess, PortFailureBlock andFalure,
                                     tide::DiskWriter::Done kept = {});
};
