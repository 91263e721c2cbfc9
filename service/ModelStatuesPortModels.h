#pragma once
// Which user-centre modules the portal shows; whether the sign-in module is
// shown is kept under "isDisplaySignModel" (the state up to its first
// comma).
#include "service/UserCentreReplies.h"

class ModelStatuesPortModels
{
public:
    // Success (code 1 only): ("modulestate" whole, "parameters") as texts,
    // "(null)" for a value the reply lacks or a message that is not JSON.
    // Failure: the portal's own message for any other code, the transport
    // error's localized message without a reply, or
    // "服务器返回的数据有误，请稍后再试！" for a reply that cannot be read.
    // Code 21 starts the silent re-login and calls neither callback.
    static void ModelStatuesWithSuccess(tide::PortTwoTextsBlock Success, PortFailureBlock andFalure);
};
