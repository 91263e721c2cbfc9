#pragma once
// Phone view geometry on Qt widgets: frames in points (fractional values kept,
// rounded only when applied to the widget) and integer view tags with a
// depth-first look-up like the phone's viewWithTag.
#include <QColor>
#include <QList>
#include <QRectF>
#include <QWidget>
#include <functional>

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

// The direct child widgets of a view, back to front (the phone's subviews).
QList<QWidget *> subviews(const QWidget *view);
// Adds a view on top of its new parent's subviews and shows it (unless it
// was hidden on purpose).
void addSubview(QWidget *parent, QWidget *child);

// The phone's userInteractionEnabled: a view that takes no touches lets
// them through to what lies below, its subviews included.
void setUserInteractionEnabled(QWidget *view, bool enabled);
bool isUserInteractionEnabled(const QWidget *view);

// A background colour for any view; a transparent colour clears it.
void setBackgroundColor(QWidget *view, const QColor &color);

// The window that alerts and overlays go over: the one last made key, else
// the active window, else the first visible top-level widget.
void setKeyWindow(QWidget *window);
QWidget *keyWindow();

// Runs the work once, from the event loop, after the view has first been
// painted: for what the first frame need not wait for. Never runs when the
// view is deleted unpainted.
void afterFirstPaint(QWidget *view, std::function<void()> work);

} // namespace tide
