#include "service/UserSignInInfoPortModels.h"

#include "service/ListSyncRequest.h"
#include "store/KeyStoreKeys.h"

void UserSignInInfoPortModels::UserSignInInfoWithSuccess(tide::PortTwoTextsBlock Success, PortFailureBlock andFalure)
{
    tide::sendObjectQuery(
        QStringLiteral("UserSignIn"), QStringLiteral("selectSignInfo"), {u"issign", u"monthsignnum"},
        [Success](const tide::JsonValue &state) {
            const QString issign = state.memberFormatted(u"issign");
            const QString monthsignnum = state.memberFormatted(u"monthsignnum");
            tide::storeText(issign, tide::keys::signstus);
            tide::storeText(monthsignnum, tide::keys::signNum);
            if (Success)
                Success(issign, monthsignnum);
        },
        std::move(andFalure));
}
