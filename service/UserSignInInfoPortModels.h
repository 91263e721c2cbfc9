#pragma once
// Today's sign-in state and the number of sign-ins this month, kept under
// "signstus" and "signNum".
#include "service/UserCentreReplies.h"

class UserSignInInfoPortModels
{
public:
    // Success (code 1 only): ("issign", "monthsignnum") as texts, "(null)"
    // for a value the reply lacks or a message that is not JSON; both are
    // stored first. Failure: the portal's own message for any other code,
    // the transport error's localized message without a reply, or
    // "服务器返回的数据有误，请稍后再试！" for a reply that cannot be read.
    // Code 21 starts the silent re-login and calls neither callback.
    static void UserSignInInfoWithSuccess(tide::PortTwoTextsBlock Success, PortFailureBlock andFalure);
};
