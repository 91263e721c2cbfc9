#pragma once
// Told which tab button of the custom tab bar the user chose.

class AnimateTabbarDelegate
{
public:
    virtual ~AnimateTabbarDelegate() = default;
    // The tag (1 to 4) of the tapped button.
    virtual void selectWithViewWithTag(int /*tag*/) {}
};
