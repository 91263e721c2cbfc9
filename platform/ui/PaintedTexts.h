#pragma once
// Texts a widget paints itself instead of showing them in labels or button
// titles: the segments of a tab strip, the rows of a picker wheel, the words
// of a picture tab, the labels of a chart. Such a widget tells here what it
// paints and where, so that what finds things by their text (the scenario
// runner, tests) finds these parts too, and taps the right spot. The widget
// is asked each time, so the answer follows what it shows now.
#include <QList>
#include <QRectF>
#include <QString>
#include <functional>

class QWidget;

namespace tide {

struct PaintedText
{
    QString text;
    QRectF area;          // in the widget's coordinates
    bool control = false; // a tap there acts (a segment, a row, a tab)
};

using PaintedTextsProvider = std::function<QList<PaintedText>()>;

// Registers what the widget paints; a second call replaces the first. The
// provider lives as long as the widget and runs on the main thread.
void setPaintedTexts(QWidget *widget, PaintedTextsProvider provider);
// What the widget paints now; empty when it registered nothing.
QList<PaintedText> paintedTexts(const QWidget *widget);

} // namespace tide
