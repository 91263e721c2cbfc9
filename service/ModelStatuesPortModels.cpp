#include "service/ModelStatuesPortModels.h"

#include "common/NSStringAddition.h"
#include "service/ListSyncRequest.h"
#include "store/KeyStoreKeys.h"

void ModelStatuesPortModels::ModelStatuesWithSuccess(tide::PortTwoTextsBlock Success, PortFailureBlock andFalure)
{
    tide::PortRequest request =
        tide::PortRequest::down(QStringLiteral("ModulesVisable"), QStringLiteral("getModulesState"));
    request.test = tide::PortCodeTest::EqualsOne;
    request.shape = tide::PortMessageShape::Object;
    request.takesUnparsableMessage = true;
    request.logsTransportError = false;
    request.accepted = [Success](const tide::PortReply &reply) {
        const tide::JsonValue none;
        const tide::JsonValue &modules = reply.json ? *reply.json : none;
        const QString modulestate = modules.memberFormatted(u"modulestate");
        const QString parameters = modules.memberFormatted(u"parameters");
        tide::storeText(NSStringAddition::wheatherDisplaySign(modulestate), tide::keys::isDisplaySignModel);
        if (Success)
            Success(modulestate, parameters);
    };
    request.failed = [andFalure](const tide::PortFailure &why) {
        if (andFalure)
            andFalure(tide::portMessageFailureText(why, false));
    };
    request.send();
}
