#pragma once
// The social platforms the program can share to on this device.
#include <QStringList>

class GetSharePatform
{
public:
    // The sharing kit's names of the usable platforms, in this order: "sina"
    // when "sinaweibo://" can be opened; "wxsession", "wxtimeline",
    // "wxfavorite" when "weixin://" can be opened; "qq", "qzone" when QQ is
    // installed. Empty when none is usable.
    static QStringList getAllShrePlatForm();
};
