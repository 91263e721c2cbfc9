/*
 * Queries which user-centre modules are shown, stores whether the sign-in module is, then hands
 * both texts to the caller.
 */
#include "service/ModelStatuesPortModels.h"

#include "common/NSStringAddition.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

void ModelStatuesPortModels::ModelStatuesWithSuccess(tide::PortTwoTextsBlock Success, PortFailureBlock andFalure)
{
    tide::sendObjectQuery(
        QStringLiteral("ModulesVisable"), QStringLiteral("getModulesState"), true, {u"modulestate"},
        [Success](const tide::JsonValue &modules) {
            const QString modulestate = modules.memberFormatted(u"modulestate");
            const QString parameters = modules.memberFormatted(u"parameters");
            // The sign flag is stored before Success runs, so the caller already finds it in the
            // key store.
            BVEncryptionKeyStore::store(NSStringAddition::wheatherDisplaySign(modulestate),
                                        tide::keys::isDisplaySignModel);
            if (Success)
                Success(modulestate, parameters);
        },
        std::move(andFalure));
}
