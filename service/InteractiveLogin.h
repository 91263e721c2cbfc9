#pragma once
// What the code login and the password login share: both send the phone
// number and one secret under the login key and treat the reply alike.
#include "platform/disk/DiskWriter.h"
#include "service/PortRequest.h"

#include <QString>

namespace tide {

struct InteractiveLogin
{
    QString kind;        // the login kind: "toRandomCode", "toPassWord"
    QString secretName;  // the payload member of the secret: "randomcode", "password"
    bool replacesSimIdentity = false; // delete the stored SIM identity before saving the new one

    // kept: see LoginPortModels::loginWithPhoneNumber. The login begins as
    // it is sent (SessionKeys::beginLogin): what the login before it started
    // ends. Its own answer, when another login has begun meanwhile, stores
    // nothing and runs neither callback.
    void send(const QString &phoneNumber, const QString &secret, PortSuccessBlock<QString> success,
              PortFailureBlock failure, DiskWriter::Done kept = {}) const;
};

} // namespace tide
