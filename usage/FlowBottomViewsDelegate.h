#pragma once
// What a button row of the home tab tells its owner.
class FlowBottomViewsDelegate
{
public:
    virtual ~FlowBottomViewsDelegate() = default;
    // The package-details row (tag 10) was touched.
    virtual void selectFlowUser() = 0;
    // Any other row (the usage-details row, tag 11) was touched.
    virtual void selectReport() = 0;
};
