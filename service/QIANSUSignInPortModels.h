#pragma once
// The daily sign-in that earns bonus data.
#include "service/UserCentreReplies.h"

class QIANSUSignInPortModels
{
public:
    // Success (code 1 only): ("monthsignnum", "message") as texts, "(null)"
    // for a value the reply lacks or a message that is not JSON; the count
    // is stored under "signNum" and "1" under "signstus" first. Failure: the
    // portal's own message for any other code (an earlier sign-in today
    // among them), the transport error's localized message without a reply,
    // or "服务器返回的数据有误，请稍后再试！" for a reply that cannot be
    // read. Code 21 starts the silent re-login and calls neither callback.
    static void QIANSUSignInWithSuccess(tide::PortTwoTextsBlock Success, PortFailureBlock andFalure);
};
