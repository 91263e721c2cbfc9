#include "platform/ui/WindowLevel.h"

#include <QChildEvent>
#include <QEvent>
#include <QList>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace tide {

namespace {
constexpr char kLevelProperty[] = "tideWindowLevel";

int levelOf(const QObject *view)
{
    return view->property(kLevelProperty).toInt();
}

// Keeps the views of one window in the order of their levels. A view comes
// to the front of the window when it is added to it or raised, so the
// keeper watches the window for views added and each of its views for a
// change of its place in the stack (a raise, a lower), and after each puts
// the views with a level back in front, lowest level first.
class LevelKeeper : public QObject
{
public:
    explicit LevelKeeper(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
        for (QObject *child : window->children())
            watch(child);
    }

    void restack()
    {
        if (m_restacking)
            return;
        QList<QWidget *> views;
        bool ordered = true;
        int last = 0;
        for (QObject *child : m_window->children()) {
            if (!child->isWidgetType() || static_cast<QWidget *>(child)->isWindow())
                continue;
            const int level = levelOf(child);
            ordered = ordered && level >= last;
            last = level;
            if (level > 0)
                views << static_cast<QWidget *>(child);
        }
        if (ordered)
            return;
        std::stable_sort(views.begin(), views.end(),
                         [](const QWidget *a, const QWidget *b) { return levelOf(a) < levelOf(b); });
        m_restacking = true;
        for (QWidget *view : std::as_const(views))
            view->raise();
        m_restacking = false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
            if (watched == m_window) {
                watch(static_cast<QChildEvent *>(event)->child());
                restack();
            }
            break;
        case QEvent::ChildRemoved:
            if (watched == m_window)
                static_cast<QChildEvent *>(event)->child()->removeEventFilter(this);
            break;
        case QEvent::ZOrderChange:
            if (watched != m_window && watched->parent() == m_window)
                restack();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void watch(QObject *child)
    {
        if (child->isWidgetType())
            child->installEventFilter(this);
    }

    QWidget *m_window;
    bool m_restacking = false;
};

LevelKeeper *keeperOf(QWidget *window)
{
    for (QObject *child : window->children()) {
        if (auto *keeper = dynamic_cast<LevelKeeper *>(child))
            return keeper;
    }
    return new LevelKeeper(window);
}
} // namespace

void setWindowLevel(QWidget *view, WindowLevel level)
{
    view->setProperty(kLevelProperty, int(level));
    QWidget *window = view->parentWidget();
    if (!window)
        return;
    LevelKeeper *keeper = keeperOf(window);
    view->raise();
    keeper->restack();
}

WindowLevel windowLevel(const QWidget *view)
{
    return WindowLevel(levelOf(view));
}

} // namespace tide
