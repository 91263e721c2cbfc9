#pragma once
// The subscriber's package balance: the totals of the billing period and its
// package items. A successful reply replaces the content of allFlowTable and
// myFlowsTable at once, and keeps the first day of the next period and the
// free voice minutes and text messages in the key store.
#include "service/PortRequest.h"
#include "store/UserFlowAll.h"

#include <QString>
#include <functional>

class UserFlowUsagePortModels
{
public:
    // The failure callback gets a text and the reply's code: the portal's
    // message and its code when it refuses (code 10 or more); the transport
    // error's localized description, or a text of the app's own when the
    // reply cannot be read, and "0".
    using FailureBlock = std::function<void(const QString &message, const QString &code)>;

    // Success: the totals with the data-package items (types 0 to 19) in
    // reply order. Code 21 starts the silent re-login and calls neither
    // callback. andTags is not used (the reminder tick passes 1).
    static void userFlowUsageFlowWithSuccess(PortSuccessBlock<UserFlowAll> Success, FailureBlock andFalure,
                                             int andTags = 0);

    // What a successful reply stores: "flowPayBegintime", the tables, the
    // four free sums. Answers the totals handed to the caller. (The reply
    // side of the request, on its own for callers that already hold a
    // decrypted reply.)
    static UserFlowAll storeReply(const tide::JsonValue &reply);
};
