/*
 * Keeps a widget's exact fractional frame in a dynamic property beside its rounded geometry, so
 * frame reads give back the exact rectangle until other code moves the widget. Tags are another
 * int property, and viewWithTag walks the widget tree depth-first.
 */
#include "platform/View.h"

#include <QVariant>

namespace tide {

namespace {
constexpr const char *kFrame = "tideFrame";
constexpr const char *kTag = "tideTag";

QRect rounded(const QRectF &r)
{
    // Each field is rounded on its own, so (0.5, 0, 10.4, 20.6) becomes (1, 0, 10, 21).
    return QRect(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height()));
}
} // namespace

void setFrame(QWidget *view, const QRectF &frame)
{
    view->setProperty(kFrame, frame);
    view->setGeometry(rounded(frame));
}

QRectF frame(const QWidget *view)
{
    const QVariant stored = view->property(kFrame);
    if (stored.isValid()) {
        const QRectF f = stored.toRectF();
        // Once a layout or other code has moved the widget, the stored frame is stale and the
        // geometry is used instead.
        if (rounded(f) == view->geometry())
            return f;
    }
    return QRectF(view->geometry());
}

QRectF bounds(const QWidget *view)
{
    const QRectF f = frame(view);
    return QRectF(0, 0, f.width(), f.height());
}

void setTag(QWidget *view, int tag)
{
    view->setProperty(kTag, tag);
}

int tag(const QWidget *view)
{
    // A widget with no tag gives 0, so a search for 0 matches the first untagged widget, starting
    // with the root.
    return view->property(kTag).toInt();
}

QWidget *viewWithTag(QWidget *root, int wanted)
{
    if (!root)
        return nullptr;
    if (tag(root) == wanted)
        return root;
    for (QObject *child : root->children()) {
        if (auto *w = qobject_cast<QWidget *>(child)) {
            if (QWidget *found = viewWithTag(w, wanted))
                return found;
        }
    }
    return nullptr;
}

} // namespace tide
