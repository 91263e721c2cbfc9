/*
 * Asks for today's sign-in state through sendObjectQuery as a read-only query that needs "issign"
 * and "monthsignnum". The two values are formatted as text, stored under their keys, and only then
 * handed to Success in that order.
 */
#include "service/UserSignInInfoPortModels.h"

#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

void UserSignInInfoPortModels::UserSignInInfoWithSuccess(tide::PortTwoTextsBlock Success, PortFailureBlock andFalure)
{
    tide::sendObjectQuery(
        QStringLiteral("UserSignIn"), QStringLiteral("selectSignInfo"), true, {u"issign", u"monthsignnum"},
        [Success](const tide::JsonValue &state) {
            const QString issign = state.memberFormatted(u"issign");
            const QString monthsignnum = state.memberFormatted(u"monthsignnum");
            BVEncryptionKeyStore::store(issign, tide::keys::signstus);
            BVEncryptionKeyStore::store(monthsignnum, tide::keys::signNum);
            if (Success)
                Success(issign, monthsignnum);
        },
        std::move(andFalure));
}
