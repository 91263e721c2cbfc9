/*
 * Sends the daily sign-in and, on success, stores the month's sign-in count and a "1" marker in
 * the key store before passing the count and the portal's message on.
 */
#include "service/QIANSUSignInPortModels.h"

#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

void QIANSUSignInPortModels::QIANSUSignInWithSuccess(tide::PortTwoTextsBlock Success, PortFailureBlock andFalure)
{
    tide::sendObjectQuery(
        QStringLiteral("UserSignIn"), QStringLiteral("doSignIn"), false, {u"monthsignnum"},
        [Success](const tide::JsonValue &signIn) {
            const QString monthsignnum = signIn.memberFormatted(u"monthsignnum");
            const QString message = signIn.memberFormatted(u"message");
            // Both values are stored before Success runs, so the callback already finds them
            // stored.
            BVEncryptionKeyStore::store(monthsignnum, tide::keys::signNum);
            BVEncryptionKeyStore::store(QStringLiteral("1"), tide::keys::signstus);
            if (Success)
                Success(monthsignnum, message);
        },
        std::move(andFalure));
}
