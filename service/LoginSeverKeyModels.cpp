/*
 * Logs in with a phone number and service password through the shared interactive login, which
 * gets the callbacks and the disk-write notice.
 */
#include "service/LoginSeverKeyModels.h"

#include "service/InteractiveLogin.h"

void LoginSeverKeyModels::loginWithPhoneNumber(const QString &phoneNumber, const QString &andSeverKey,
                                               PortSuccessBlock<QString> andSuccess, PortFailureBlock andFalure,
                                               tide::DiskWriter::Done kept)
{
    // Differs from the SMS-code login only in these three fields.
    const tide::InteractiveLogin login{QStringLiteral("toPassWord"), QStringLiteral("password"), true};
    login.send(phoneNumber, andSeverKey, std::move(andSuccess), std::move(andFalure), std::move(kept));
}
