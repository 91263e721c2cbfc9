#pragma once
// Colours from hexadecimal texts such as "#3e9be1".
#include "platform/Text.h"

#include <QColor>

class UIColorColorHex
{
public:
    // Blanks and line breaks around the text are ignored, letter case does not
    // matter, and a leading "0x" and then a leading "#" are dropped; the six
    // digits left give red, green and blue, alpha is 1. Any other text gives
    // the clear colour (transparent black). A pair that does not start with a
    // hexadecimal digit reads 0; one that starts with a digit reads the digits
    // it has ("1G" reads 1).
    static QColor colorWithHexString(const tide::Text &text);
};
