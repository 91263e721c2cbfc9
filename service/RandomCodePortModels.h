#pragma once
// Asks the portal to send the verification code by SMS.
#include "service/PortRequest.h"

#include <QString>

class RandomCodePortModels
{
public:
    // Stores the phone number under "userKey" and in the keychain at once.
    // Success: "获取随机码成功！". Failure: "获取随机码失败！", or the transport
    // error's localized description.
    static void randomCodeWithPhoneNumber(const QString &phoneNumber, PortSuccessBlock<QString> andSuccess,
                                          PortFailureBlock andFalure);
};
