/*
 * Each Animation is a heap object that steps itself through Scheduler tasks spaced 16 ms apart.
 * Progress is elapsed scheduler time divided by duration, shaped by the curve and passed to step.
 * At the end step gets 1.0 and done gets true. cancel() gives false, and a deleted context gives
 * neither. In every case the object then deletes itself later. A static set of live animations
 * serves runningCount() and finishAll(). animateFrame and animateAlpha interpolate from the view's
 * frame or alpha as read at call time.
 */
#include "platform/ui/Animation.h"

#include "platform/threads/Scheduler.h"
#include "platform/ui/View.h"

#include <QGraphicsOpacityEffect>
#include <QSet>
#include <QWidget>

namespace tide {

namespace {
constexpr qint64 kFrameMs = 16;

QSet<Animation *> &running()
{
    static QSet<Animation *> set;
    return set;
}

// The object itself counts as inside; a null object is never inside.
bool isInside(QObject *object, QObject *within)
{
    for (QObject *o = object; o; o = o->parent()) {
        if (o == within)
            return true;
    }
    return false;
}
} // namespace

Animation::Animation(QObject *context, qint64 durationMs, std::function<void(qreal)> step,
                     std::function<void(bool)> done, Curve curve)
    : m_context(context)
    , m_duration(durationMs)
    , m_start(Scheduler::instance().now())
    , m_step(std::move(step))
    , m_done(std::move(done))
    , m_curve(curve)
{
    running().insert(this);
    if (context)
        connect(context, &QObject::destroyed, this, [this] {
            // The owner is gone: no more frames and no completion.
            m_done = nullptr;
            m_step = nullptr;
            // done and step are cleared first, so end() calls neither.
            end(false);
        });
}

Animation::~Animation()
{
    running().remove(this);
    Scheduler::instance().cancel(m_task);
}

Animation *Animation::run(QObject *context, qint64 durationMs, std::function<void(qreal)> step,
                          std::function<void(bool)> done, Curve curve)
{
    auto *a = new Animation(context, durationMs, std::move(step), std::move(done), curve);
    // With a zero or negative duration, step(1.0) and done(true) run inside run() itself. Null is
    // returned because the object is already queued for deletion.
    if (durationMs <= 0) {
        a->finish();
        return nullptr;
    }
    // The animation is the task's context, so a frame queued for a deleted animation is skipped.
    a->m_task = Scheduler::instance().after(kFrameMs, a, [a] { a->frame(); });
    return a;
}

qreal Animation::applyCurve(Curve curve, qreal t)
{
    // EaseInOut gives 0.0625 at t=0.25, 0.5 at t=0.5 and 0.9375 at t=0.75.
    t = qBound<qreal>(0, t, 1);
    switch (curve) {
    case Linear:
        return t;
    case EaseIn:
        return t * t * t;
    case EaseOut: {
        const qreal u = 1 - t;
        return 1 - u * u * u;
    }
    case EaseInOut:
        return t < 0.5 ? 4 * t * t * t : 1 - 4 * (1 - t) * (1 - t) * (1 - t);
    }
    return t;
}

void Animation::frame()
{
    m_task = 0;
    if (!m_running)
        return;
    // Progress comes from scheduler time, not a frame count, so late frames still land at the
    // right point. In manual mode this is virtual time.
    const qint64 elapsed = Scheduler::instance().now() - m_start;
    // The last step always goes through finish(), so it sees exactly 1.0. For example, with 100 ms
    // the frames fall at 16, 32 … 96, and the one at 112 finishes.
    if (elapsed >= m_duration) {
        finish();
        return;
    }
    if (m_step)
        m_step(applyCurve(m_curve, qreal(elapsed) / qreal(m_duration)));
    // step may have cancelled the animation; in that case no further frame is scheduled.
    if (m_running)
        m_task = Scheduler::instance().after(kFrameMs, this, [this] { frame(); });
}

void Animation::finish()
{
    if (!m_running)
        return;
    if (m_step)
        m_step(1.0);
    end(true);
}

void Animation::cancel()
{
    end(false);
}

void Animation::end(bool finished)
{
    if (!m_running)
        return;
    m_running = false;
    Scheduler::instance().cancel(m_task);
    m_task = 0;
    running().remove(this);
    // done is moved out first and called last, after the state is cleared. A done that starts or
    // ends animations then finds this one already gone from the set.
    auto done = std::move(m_done);
    m_done = nullptr;
    m_step = nullptr;
    deleteLater();
    if (done)
        done(finished);
}

int Animation::runningCount()
{
    return int(running().size());
}

void Animation::finishAll(QObject *within)
{
    // Completions may start new animations; those are finished as well.
    for (int guard = 0; guard < 100; ++guard) {
        // The scan starts over after each finish() because finishing changes the set being walked.
        // The guard allows at most 100 finishes per call.
        Animation *next = nullptr;
        for (Animation *a : running()) {
            // A null within finishes every animation. Otherwise only animations whose context is
            // within or one of its descendants are finished, so context-less animations are
            // skipped.
            if (!within || isInside(a->m_context, within)) {
                next = a;
                break;
            }
        }
        if (!next)
            return;
        next->finish();
    }
}

Animation *animateFrame(QWidget *view, const QRectF &to, qint64 durationMs, std::function<void(bool)> done,
                        Animation::Curve curve)
{
    const QRectF from = frame(view);
    QPointer<QWidget> target(view);
    return Animation::run(
        view, durationMs,
        [target, from, to](qreal t) {
            // The view's destruction also ends the animation; the QPointer covers a step that runs
            // before then.
            if (target)
                setFrame(target, QRectF(from.x() + (to.x() - from.x()) * t, from.y() + (to.y() - from.y()) * t,
                                        from.width() + (to.width() - from.width()) * t,
                                        from.height() + (to.height() - from.height()) * t));
        },
        std::move(done), curve);
}

void setAlpha(QWidget *view, qreal value)
{
    value = qBound<qreal>(0, value, 1);
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
    // At full opacity the effect is removed entirely. Below that, an effect is created only if the
    // view has none.
    if (value >= 1) {
        if (effect)
            view->setGraphicsEffect(nullptr);
    } else {
        if (!effect) {
            effect = new QGraphicsOpacityEffect(view);
            view->setGraphicsEffect(effect);
        }
        effect->setOpacity(value);
    }
    // Only the transparency that alpha itself set is taken back.
    const bool clear = value < 0.01;
    // Below 0.01 the view stops taking touches. The attribute is touched only when that state
    // flips, as tracked by the property.
    if (clear != view->property("tideAlphaClear").toBool()) {
        view->setProperty("tideAlphaClear", clear);
        view->setAttribute(Qt::WA_TransparentForMouseEvents, clear);
    }
    view->update();
}

qreal alpha(const QWidget *view)
{
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect()))
        return effect->opacity();
    // With no opacity effect, the view is fully opaque.
    return 1;
}

Animation *animateAlpha(QWidget *view, qreal to, qint64 durationMs, std::function<void(bool)> done)
{
    const qreal from = alpha(view);
    QPointer<QWidget> target(view);
    // Alpha animations always use the EaseInOut curve.
    return Animation::run(
        view, durationMs,
        [target, from, to](qreal t) {
            if (target)
                setAlpha(target, from + (to - from) * t);
        },
        std::move(done), Animation::EaseInOut);
}

} // namespace tide
