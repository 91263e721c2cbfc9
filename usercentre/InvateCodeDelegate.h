#pragma once
// What the invitation-code pop-up tells the page that opened it.
class InvateCode;

class InvateCodeDelegate
{
public:
    virtual ~InvateCodeDelegate() = default;
    // A submission starts.
    virtual void TianJiaJuhua(InvateCode *popup) = 0;
    // Its reply has been handled (the outcome is in the key store).
    virtual void YiChuJuHua(InvateCode *popup) = 0;
};
