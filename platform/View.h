#pragma once
// Phone view geometry on Qt widgets: frames in points (fractional values kept,
// rounded only when applied to the widget) and integer view tags with a
// depth-first look-up like the phone's viewWithTag.
#include <QRectF>
#include <QWidget>

namespace tide {

// Sets the widget's frame in its parent's coordinates. The exact rectangle is
// kept; the widget gets it rounded to whole points.
void setFrame(QWidget *view, const QRectF &frame);
// The frame last set, when the widget still stands there; else its geometry.
QRectF frame(const QWidget *view);
// Frame helpers.
QRectF bounds(const QWidget *view);

void setTag(QWidget *view, int tag);
int tag(const QWidget *view); // 0 when none was set

// The view itself when it carries the tag, else the first descendant that
// does, searching depth-first in child order; nullptr when none.
QWidget *viewWithTag(QWidget *root, int tag);

} // namespace tide
