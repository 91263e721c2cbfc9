#pragma once
// Sends the subscriber's feedback.
#include "service/PortRequest.h"

#include <QString>

class OpinionPortModels
{
public:
    // Sends the contact number ("linkaddress"), the category ("type", the
    // category's number in decimal) and the text ("content"), with the five
    // location fields empty. Success: "提交成功！" when the portal answers
    // "success". Failure, whatever went wrong: "提交失败！" (without a reply
    // the error is logged first).
    static void OpinionWithPhoneNumber(const QString &phoneNumber, const QString &andType, const QString &andContent,
                                       PortSuccessBlock<QString> andSuccess, PortFailureBlock andFalure);
};
