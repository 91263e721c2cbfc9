#pragma once
// The general pasteboard: the desktop's clipboard.
#include "platform/Text.h"

namespace tide {

class Pasteboard
{
public:
    static Pasteboard &generalPasteboard();

    void setString(const QString &text);
    // The clipboard's text; absent when it holds none.
    Text string() const;

private:
    Pasteboard() = default;
};

} // namespace tide
