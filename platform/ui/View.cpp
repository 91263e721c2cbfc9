#include "platform/ui/View.h"

#include "platform/ui/PaintInBands.h"

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QVariant>

namespace tide {

namespace {
constexpr const char *kFrame = "tideFrame";
constexpr const char *kTag = "tideTag";

QRect rounded(const QRectF &r)
{
    return QRect(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height()));
}

// Fills the views it watches with their translucent background colour as
// each begins to paint, where Qt would fill a background of its own
// (autoFillBackground), but in bands that the painter blends alone: Qt's
// painter blends a translucent colour over 96 device rows or more in bands on
// its thread pool and waits for them (PaintInBands.h).
class TranslucentBackground : public QObject
{
public:
    static TranslucentBackground &instance()
    {
        static auto *one = new TranslucentBackground;
        return *one;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto *view = static_cast<QWidget *>(watched);
        if (view->testAttribute(Qt::WA_OpaquePaintEvent) || view->testAttribute(Qt::WA_NoSystemBackground))
            return false;
        QPainter p(view);
        const QColor colour = view->palette().color(view->backgroundRole());
        for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
            fillRectInBands(p, rect, colour);
        return false;
    }
};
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

QList<QWidget *> subviews(const QWidget *view)
{
    QList<QWidget *> list;
    if (!view)
        return list;
    for (QObject *child : view->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && !w->isWindow())
            list << w;
    }
    return list;
}

void addSubview(QWidget *parent, QWidget *child)
{
    const bool hidden = child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (child->parentWidget() != parent)
        child->setParent(parent);
    child->raise();
    if (!hidden)
        child->show();
}

void setUserInteractionEnabled(QWidget *view, bool enabled)
{
    view->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

bool isUserInteractionEnabled(const QWidget *view)
{
    return !view->testAttribute(Qt::WA_TransparentForMouseEvents);
}

void setBackgroundColor(QWidget *view, const QColor &color)
{
    view->removeEventFilter(&TranslucentBackground::instance());
    if (color.alpha() == 0) {
        view->setAutoFillBackground(false);
        return;
    }
    // Buttons fill with their own background role; plain views with Window.
    QPalette pal = view->palette();
    pal.setColor(view->backgroundRole(), color);
    view->setPalette(pal);
    // An opaque colour Qt fills alone; a translucent one is filled as the
    // view paints.
    const bool opaque = color.alpha() == 255;
    view->setAutoFillBackground(opaque);
    if (!opaque)
        view->installEventFilter(&TranslucentBackground::instance());
}

namespace {
QPointer<QWidget> &keyWindowRef()
{
    static QPointer<QWidget> window;
    return window;
}
} // namespace

void setKeyWindow(QWidget *window)
{
    keyWindowRef() = window;
}

QWidget *keyWindow()
{
    if (QWidget *w = keyWindowRef())
        return w;
    if (QWidget *w = QApplication::activeWindow())
        return w;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && !w->inherits("QMenu"))
            return w;
    }
    return nullptr;
}

namespace {

// Watches a view for its first paint, then hands the work to the event loop.
class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(QWidget *view, std::function<void()> work)
        : QObject(view)
        , m_work(std::move(work))
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched == parent()) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(watched, std::move(m_work), Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_work;
};

} // namespace

void afterFirstPaint(QWidget *view, std::function<void()> work)
{
    if (view && work)
        new FirstPaintWatch(view, std::move(work));
}

} // namespace tide
