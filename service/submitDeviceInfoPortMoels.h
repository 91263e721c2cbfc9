#pragma once
// Reports the device's particulars to the portal (the caller decides when:
// once per phone number and program version).
#include "service/PortRequest.h"

#include <QString>
#include <QVariantMap>

class submitDeviceInfoPortMoels
{
public:
    // Sends the twelve entries of deviceEntries() with the resolution text
    // given ("%f*%f" of the screen's pixels). Success (code below 10): the
    // reply's "message" as text ("(null)" when it has none). Failure: the
    // portal's own message (code 10 or more), "上报用户设备信息失败！"
    // without a reply, or "服务器返回的数据有误，请稍后再试！" for a reply
    // that cannot be read. Code 21 starts the silent re-login and calls
    // neither callback.
    static void submitDeviceInfoWithFenBianLv(const QString &fenBianLv, PortSuccessBlock<QString> WithSuccess,
                                              PortFailureBlock andFalure);

    // "imei", "brand", "model", "platform", "sdk", "resolution", "type" "2",
    // "imsi" (the SIM identity kept in the keychain, "" when none is kept),
    // "usertel", "operator" "YZTX", "softversion", "channelcode" "Appstore".
    static QVariantMap deviceEntries(const QString &fenBianLv);
};
