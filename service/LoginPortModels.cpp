/*
 * Logs in with a phone number and SMS code through the shared interactive login, which gets the
 * callbacks and the disk-write notice.
 */
#include "service/LoginPortModels.h"

#include "service/InteractiveLogin.h"

void LoginPortModels::loginWithPhoneNumber(const QString &phoneNumber, const QString &andRandomcode,
                                           PortSuccessBlock<QString> andSuccess, PortFailureBlock andFalure,
                                           tide::DiskWriter::Done kept)
{
    // Differs from the password login only in these three fields.
    const tide::InteractiveLogin login{QStringLiteral("toRandomCode"), QStringLiteral("randomcode"), false};
    login.send(phoneNumber, andRandomcode, std::move(andSuccess), std::move(andFalure), std::move(kept));
}
