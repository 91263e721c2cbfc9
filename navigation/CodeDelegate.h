#pragma once
// The code scanner's delegate: told the text of the first code read (no text
// when the code carried none), just before the scanner closes.
#include "platform/Text.h"

class RootViewController;

class CodeDelegate
{
public:
    virtual ~CodeDelegate() = default;
    virtual void rootViewController(RootViewController * /*scanner*/, const tide::Text & /*result*/) {}
};
