#pragma once
// Who receives the balance threshold accepted by the balance dialog.
#include <QString>

class SettingPageViewDelegate
{
public:
    virtual ~SettingPageViewDelegate() = default;
    // The accepted threshold in yuan, as typed.
    virtual void pageSaveWithPages(const QString &pages) = 0;
};
