#pragma once
// Who receives the data threshold accepted by the data dialog.
#include <QString>

class SettingFlowViewDelegate
{
public:
    virtual ~SettingFlowViewDelegate() = default;
    // The accepted threshold as typed, and its unit: 1 MB, 2 percent.
    virtual void settingFlowSave(const QString &value, int andType) = 0;
};
