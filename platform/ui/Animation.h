#pragma once
// View animations in the manner of the phone's block animations: a duration,
// a timing curve, a step that receives the progress and a completion. Frames
// are driven by the Scheduler (one every 16 ms), so tests that advance the
// scheduler see animations run and end without waiting.
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <functional>

class QWidget;

namespace tide {

class Animation : public QObject
{
    Q_OBJECT
public:
    enum Curve { Linear, EaseInOut, EaseIn, EaseOut };

    // Runs step(progress 0..1, after the curve) on every frame for the
    // duration, then done(true). A duration of 0 or less runs the last step
    // and done(true) at once and returns nullptr. The animation belongs to the context and stops
    // silently (no completion) when the context goes.
    static Animation *run(QObject *context, qint64 durationMs, std::function<void(qreal)> step,
                          std::function<void(bool finished)> done = {}, Curve curve = EaseInOut);

    // Ends at once at the final state; the completion gets true.
    void finish();
    // Stops where it stands; the completion gets false.
    void cancel();
    bool isRunning() const { return m_running; }

    // Every running animation of the program, e.g. for a test or a scenario
    // that waits until the screen is still.
    static int runningCount();
    // Finishes every running animation whose context is the object or lies
    // inside it (a widget and its descendants).
    static void finishAll(QObject *within = nullptr);

    static qreal applyCurve(Curve curve, qreal t);

private:
    Animation(QObject *context, qint64 durationMs, std::function<void(qreal)> step,
              std::function<void(bool)> done, Curve curve);
    ~Animation() override;
    void frame();
    void end(bool finished);

    QPointer<QObject> m_context;
    qint64 m_duration;
    qint64 m_start;
    std::function<void(qreal)> m_step;
    std::function<void(bool)> m_done;
    Curve m_curve;
    quint64 m_task = 0;
    bool m_running = true;
};

// Moves a widget's frame (in points) to a target, animated or at once.
Animation *animateFrame(QWidget *view, const QRectF &to, qint64 durationMs, std::function<void(bool)> done = {},
                        Animation::Curve curve = Animation::EaseInOut);

// The phone's alpha on any widget: 1 opaque, 0 invisible (a widget at 0 does
// not take touches, as on the phone).
void setAlpha(QWidget *view, qreal alpha);
qreal alpha(const QWidget *view);
Animation *animateAlpha(QWidget *view, qreal to, qint64 durationMs, std::function<void(bool)> done = {});

} // namespace tide
