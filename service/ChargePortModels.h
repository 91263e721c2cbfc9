#pragma once
// The account balance and the charges of the current billing period. The two
// amounts are kept in the key store ("pageAllUse", "pageHasUse") for the
// low-balance reminders and the user centre.
#include "service/PortRequest.h"
#include "store/ChargePortDatas.h"

class ChargePortModels
{
public:
    // Success: the balance record, its phone number the one the request was
    // sent for. Failure, whatever went wrong: "获取数据失败！". Code 21 starts
    // the silent re-login and calls neither callback.
    static void userWithSuccess(PortSuccessBlock<ChargePortDatas> Success, PortFailureBlock andFalure);
};
