#pragma once
// Login with the phone number and the account's service password.
#include "platform/disk/DiskWriter.h"
#include "service/PortRequest.h"

#include <QString>

class LoginSeverKeyModels
{
public:
    // As LoginPortModels::loginWithPhoneNumber, with the service password in
    // place of the verification code.
    static void loginWithPhoneNumber(const QString &phoneNumber, const QString &andSeverKey,
                                     PortSuccessBlock<QString> andSuccess, PortFailureBlock andFalure,
                                     tide::DiskWriter::Done kept = {});
};
