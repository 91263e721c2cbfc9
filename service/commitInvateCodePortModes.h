#pragma once
// Confirms the invitation code the subscriber entered (who invited them).
#include "platform/Text.h"
#include "service/PortRequest.h"

#include <QString>
#include <functional>

class commitInvateCodePortModes
{
public:
    // The failure callback of this request: a text, or none when the portal
    // accepted the request but gave no "tips".
    using FailureBlock = std::function<void(const tide::Text &text)>;

    // Why a submission did not succeed.
    enum class Outcome {
        Refused,  // the portal turned it down (code 10 or more)
        NoTips,   // the portal took it (code below 10) but said nothing
        NoAnswer, // no reply, or one without a result code
    };
    using OutcomeFailureBlock = std::function<void(const tide::Text &text, Outcome outcome)>;

    // The code is sent as given ("invitation"). Success (code below 10 with
    // "tips"): the "tips" text. Failure: no text when the reply has no
    // "tips" (or its message is not JSON), the portal's own message (code 10
    // or more), the transport error's full description, or
    // "服务器返回的数据有误，请稍后再试！" for a reply without a code.
    static void commitInvateCodeWithInvateCode(const QString &invateCode, PortSuccessBlock<QString> andSuccess,
                                               FailureBlock andFalure);
    // The same, telling the failure callback which of the three it was.
    static void commitInvateCodeWithInvateCode(const QString &invateCode, PortSuccessBlock<QString> andSuccess,
                                               OutcomeFailureBlock andFalure);
};
