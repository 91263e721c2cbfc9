#pragma once
// The labels of a window that do not show their whole text: a line wider
// than the label (Qt clips it at the label's edges), or wrapped lines that
// need more height than the label has. The scenario runner looks at them
// whenever a walk takes a picture of a screen. A label that shortens its
// text itself, with "…" as the phone's labels do, or squeezes it to its
// width, says so with the property kShortensText and is not counted.
#include <QList>
#include <QString>

class QWidget;

namespace tide {

// The property (true) of a label that shortens or squeezes a text too wide
// for it itself.
inline constexpr const char *kShortensText = "tideShortensText";

struct CutLabel
{
    QString text;
    double needed = 0; // points: the width the text needs, or the height when wrapped
    double has = 0;    // points the label gives it
};

// The labels shown in the window (and its children) that cut their texts.
QList<CutLabel> cutLabels(QWidget *window);
// "TEXT" needs N points and has M, for a log or a failure.
QString describe(const CutLabel &label);

} // namespace tide
