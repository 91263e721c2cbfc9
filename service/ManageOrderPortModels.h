#pragma once
// Orders one package or promotion by its product code for the logged-in
// subscriber.
#include "service/PortRequest.h"

#include <QString>
#include <QStringList>
#include <functional>

class ManageOrderPortModels
{
public:
    // Success (the portal accepted the order, code below 10): the two texts
    // ["secondflag", "optsn"] of its confirmation, the second the order's
    // serial number; "(null)" for one the confirmation lacks or that cannot
    // be read. Failure: the portal's own message when it refuses (code 10 or
    // more), "订购失败" without a reply (the error is logged first), or
    // "服务器返回的数据有误，请稍后再试！" for a reply without a result code.
    // An order that met code 21 is not sent again: once the session is
    // renewed the failure is tide::sessionRenewedText(), so that the user
    // orders again (service/PortRequest.h).
    static void manageOrderFlowUsageCode(const QString &code, PortSuccessBlock<QStringList> FlowWithSuccess,
                                         PortFailureBlock andFalure);
};
