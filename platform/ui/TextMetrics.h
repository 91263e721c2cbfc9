#pragma once
// Measuring text as the phone lays it out: the size a text takes in a font
// within a width, wrapped at words (Chinese may break between any two
// characters) or at any character, rounded up to whole points. A label of
// that size with word wrap shows the whole text.
#include <QFont>
#include <QSizeF>
#include <QString>

namespace tide {

enum class LineBreak { WordWrap, CharWrap };

// Width: the widest line; height: all lines. An empty text is 0 x 0. A width
// of 0 or less means one unbroken line.
QSizeF measureText(const QString &text, const QFont &font, qreal maxWidth,
                   LineBreak mode = LineBreak::WordWrap);

// The width of the text on one line.
qreal textWidth(const QString &text, const QFont &font);

} // namespace tide
