#pragma once
// Pieces the user-centre requests share: the two-text success callback of
// the sign-in and module requests, and the failure texts of the requests
// that pass the portal's own message on.
#include "service/PortRequest.h"

#include <QString>
#include <functional>

namespace tide {

// A success callback that receives two texts.
using PortTwoTextsBlock = std::function<void(const QString &first, const QString &second)>;

// The failure text of a request that passes the portal's message on: the
// message of a refusal as it stands, the transport error's localized
// message (its full description goes to the log), unreadableReplyText()
// for a reply that cannot be read, or sessionRenewedText() for a request
// that changes something and met code 21.
QString portMessageFailureText(const PortFailure &why);

// The sign-in and module queries: a "down" request whose reply is one JSON
// object holding the members it needs, code "1" for success, the portal's
// message passed on on failure. A reply without them (or not JSON at all)
// cannot be read: the failure text says so, and nothing is stored.
// onlyReads: see PortRequest::onlyReads (false for the sign-in itself).
void sendObjectQuery(const QString &action, const QString &method, bool onlyReads, const QList<QStringView> &needs,
                     std::function<void(const JsonValue &object)> onObject, PortFailureBlock andFalure);

} // namespace tide
