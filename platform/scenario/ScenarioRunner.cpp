#include "platform/scenario/ScenarioRunner.h"

#include "platform/scenario/CutLabels.h"

#include "platform/threads/Scheduler.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/PaintedTexts.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/WindowInFront.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>
#include <cstdio>

namespace tide {

namespace {
// Long enough for a portal's answer on a busy machine; only a failing step
// waits it out.
constexpr qint64 kFindTimeoutMs = 10000;
constexpr qint64 kSettleMs = 3000;
constexpr qint64 kPollMs = 20;

// The part of the widget that shows in the window, or in the view given as
// one (clipped by every view it lies in), in that one's coordinates; empty
// when it does not show or lies in another window.
QRect visibleRect(const QWidget *w, const QWidget *window)
{
    if (!w->isVisibleTo(window))
        return {};
    QRect r = w->rect();
    for (const QWidget *v = w; v && v != window; v = v->parentWidget()) {
        // A window of its own (a dialog over this one) is not part of it.
        if (v->isWindow())
            return {};
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(v->graphicsEffect())) {
            if (effect->opacity() < 0.01)
                return {};
        }
        const QWidget *parent = v->parentWidget();
        if (!parent)
            return {};
        r = r.translated(v->pos()) & parent->rect();
        if (r.isEmpty())
            return {};
    }
    return r;
}

bool isShown(const QWidget *w, const QWidget *window)
{
    return !visibleRect(w, window).isEmpty();
}

// Whether the widget would show in the window but lies wholly outside it, or
// outside a view it lies in (a row scrolled out of sight, a view below the
// screen's edge): shown, not hidden by a cover of no opacity.
bool liesOffTheScreen(const QWidget *w, const QWidget *window)
{
    if (!w->isVisibleTo(window) || w->rect().isEmpty() || isShown(w, window))
        return false;
    for (const QWidget *v = w; v && v != window; v = v->parentWidget()) {
        if (v->isWindow())
            return false;
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(v->graphicsEffect())) {
            if (effect->opacity() < 0.01)
                return false;
        }
    }
    return true;
}

QStringList textsOf(const QWidget *w)
{
    QStringList texts;
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        texts << b->text();
    else if (auto *l = qobject_cast<const QLabel *>(w))
        texts << l->text();
    else if (auto *e = qobject_cast<const QLineEdit *>(w))
        texts << e->text() << e->placeholderText();
    else if (auto *t = qobject_cast<const QTextEdit *>(w))
        texts << t->toPlainText();
    else if (auto *p = qobject_cast<const QPlainTextEdit *>(w))
        texts << p->toPlainText();
    if (!w->accessibleName().isEmpty())
        texts << w->accessibleName();
    texts.removeAll(QString());
    return texts;
}

// Whether the window was opened over the main window (its parent, or its
// parent's parent...).
bool opensOver(const QWidget *w, const QWidget *window)
{
    for (const QWidget *up = w->parentWidget(); up; up = up->parentWidget()) {
        if (up == window)
            return true;
    }
    return false;
}

// The window that takes input now while the others do not: a modal one
// (the file dialog), or one shown in front (the text-message composer, the
// share sheet); null when every window does.
QWidget *windowTakingInput()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return WindowInFront::current();
}

// The program's windows the runner looks into: the main window, then the
// windows shown over it (the text-message composer, the share sheet, the
// file dialog), the one taking input last.
QList<QWidget *> windowsOf(QWidget *window)
{
    QList<QWidget *> windows{window};
    QWidget *front = windowTakingInput();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != front && w->isVisible() && !w->isMinimized() && opensOver(w, window))
            windows << w;
    }
    if (front && front != window && front->isVisible() && opensOver(front, window))
        windows << front;
    return windows;
}

// Whether a window takes input: none behind a modal one or one in front does.
bool takesInput(const QWidget *window)
{
    if (const QWidget *modal = QApplication::activeModalWidget())
        return modal == window;
    return WindowInFront::takesInput(window);
}

// Whether a touch at the point (window coordinates) lands on the widget.
bool reaches(QWidget *w, QWidget *window, const QPointF &point)
{
    if (!takesInput(window))
        return false;
    QWidget *hit = window->childAt(point.toPoint());
    for (QWidget *v = hit; v; v = v->parentWidget()) {
        if (v == w)
            return true;
    }
    return false;
}

// A widget for a message: its class, and the text it shows or its name.
QString describeWidget(const QWidget *w)
{
    QString what = QString::fromLatin1(w->metaObject()->className());
    QStringList texts = textsOf(w);
    for (const PaintedText &part : paintedTexts(w))
        texts << part.text;
    texts.removeAll(QString());
    if (!texts.isEmpty())
        what += QStringLiteral(" \"%1\"").arg(texts.first());
    else if (!w->objectName().isEmpty())
        what += QStringLiteral(" (%1)").arg(w->objectName());
    return what;
}

// Whether the widget lies in front of the other one, which neither holds:
// among the views they lie in, the one holding it comes later.
bool liesInFront(const QWidget *w, const QWidget *other)
{
    QList<const QWidget *> up;
    QList<const QWidget *> otherUp;
    for (const QWidget *v = w; v; v = v->parentWidget())
        up.prepend(v);
    for (const QWidget *v = other; v; v = v->parentWidget())
        otherUp.prepend(v);
    qsizetype shared = 0;
    while (shared < up.size() && shared < otherUp.size() && up[shared] == otherUp[shared])
        ++shared;
    if (shared == 0 || shared == up.size() || shared == otherUp.size())
        return false;
    const QObjectList &stacked = up[shared - 1]->children();
    return stacked.indexOf(up[shared]) > stacked.indexOf(otherUp[shared]);
}

// Whether something else takes a touch at the point (window coordinates)
// over the target: a window in front of the target's window, or a view
// lying in front of it there. A touch that lands on the target or on what it
// holds is the target's; so is one that a target letting touches through (a
// label on a row) leaves to what lies behind it or holds it.
bool isCovered(QWidget *target, QWidget *window, const QPointF &point)
{
    if (!takesInput(window))
        return true;
    QWidget *hit = window->childAt(point.toPoint());
    return hit && hit != target && !target->isAncestorOf(hit) && liesInFront(hit, target);
}

// What covers the target at the point, for the message of a tap that cannot
// reach it: the window in front, or the view lying over it (the outermost one
// that does not hold the target) and the widget the touch lands on.
QString whatCovers(QWidget *target, QWidget *window, const QPointF &point)
{
    if (!takesInput(window)) {
        if (QWidget *front = windowTakingInput())
            return QStringLiteral("the window %1 in front").arg(describeWidget(front));
    }
    QWidget *hit = window->childAt(point.toPoint());
    if (!hit)
        return QStringLiteral("nothing");
    QWidget *cover = hit;
    for (QWidget *v = hit; v && v != window; v = v->parentWidget()) {
        if (v->isAncestorOf(target))
            break;
        cover = v;
    }
    QString why = describeWidget(cover);
    if (cover != hit)
        why += QStringLiteral(" (the touch lands on %1)").arg(describeWidget(hit));
    return why;
}

// A widget of the window (or of one shown over it) that shows the text but
// lies off the screen, for the message of a tap that finds nothing to touch.
QWidget *offTheScreen(QWidget *window, const QString &text)
{
    for (QWidget *top : windowsOf(window)) {
        for (QWidget *w : top->findChildren<QWidget *>()) {
            if (!liesOffTheScreen(w, top))
                continue;
            QStringList texts = textsOf(w);
            for (const PaintedText &part : paintedTexts(w))
                texts << part.text;
            for (const QString &t : std::as_const(texts)) {
                if (t.contains(text))
                    return w;
            }
        }
    }
    return nullptr;
}

void deliver(QWidget *window, QEvent::Type type, const QPointF &pos, Qt::MouseButtons buttons)
{
    const QPointF global = window->mapToGlobal(pos);
    QMouseEvent event(type, pos, pos, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    if (QWindow *handle = window->windowHandle()) {
        QCoreApplication::sendEvent(handle, &event);
    } else if (QWidget *target = window->childAt(pos.toPoint())) {
        QMouseEvent local(type, target->mapFrom(window, pos), pos, global, event.button(), buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &local);
    }
}
} // namespace

ScenarioRunner::ScenarioRunner(QWidget *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_shotDir(QDir::currentPath())
    , m_log([](const QString &line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    })
{
}

bool ScenarioRunner::load(const QString &file, QString *error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read the scenario %1").arg(file);
        return false;
    }
    return setScript(QString::fromUtf8(f.readAll()), error);
}

bool ScenarioRunner::setScript(const QString &text, QString *error)
{
    m_steps.clear();
    std::optional<QList<ScenarioStep>> steps = ScenarioScript::parse(text, error);
    if (!steps)
        return false;
    m_steps = std::move(*steps);
    return true;
}

void ScenarioRunner::pause(qint64 ms)
{
    auto &scheduler = Scheduler::instance();
    if (scheduler.isManual()) {
        // Time moves in frames so that each frame's events are handled.
        for (qint64 done = 0; done < ms; done += 16) {
            scheduler.advance(qMin<qint64>(16, ms - done));
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    scheduler.after(ms, &loop, [&loop] { loop.quit(); });
    loop.exec();
}

void ScenarioRunner::settle()
{
    QCoreApplication::processEvents();
    for (qint64 waited = 0; Animation::runningCount() > 0 && waited < kSettleMs; waited += 16)
        pause(16);
    QCoreApplication::processEvents();
}

std::optional<ScenarioRunner::Target> ScenarioRunner::findTarget(QWidget *window, const QString &text, Purpose purpose)
{
    if (!window)
        return std::nullopt;
    std::optional<Target> best;
    int bestRank = -1;
    // Ranks a candidate: the whole text over a part of one, reachable over
    // covered, for a tap a control over a plain text; among equals the later
    // one, which lies in front (the windows over the main one come later).
    QWidget *top = window;
    auto consider = [&](QWidget *w, const QString &shown, const QRectF &area, bool control) {
        int rank;
        if (shown.trimmed() == text)
            rank = 8;
        else if (shown.contains(text))
            rank = 0;
        else
            return;
        if (reaches(w, top, area.center()))
            rank += 4;
        if (purpose == Purpose::Tap && control)
            rank += 2;
        if (rank >= bestRank) {
            best = Target{w, area, top};
            bestRank = rank;
        }
    };
    for (QWidget *shownWindow : windowsOf(window)) {
        top = shownWindow;
        QList<QWidget *> all = top->findChildren<QWidget *>();
        all.prepend(top);
        for (QWidget *w : std::as_const(all)) {
            const QRect shownRect = visibleRect(w, top);
            if (shownRect.isEmpty())
                continue;
            const bool control = GestureRecognizer::isControl(w);
            for (const QString &t : textsOf(w))
                consider(w, t, shownRect, control);
            const QPoint origin = w->mapTo(top, QPoint(0, 0));
            for (const PaintedText &part : paintedTexts(w)) {
                const QRectF area = part.area.translated(origin) & QRectF(shownRect);
                if (!part.text.isEmpty() && !area.isEmpty())
                    consider(w, part.text, area, part.control || control);
            }
        }
    }
    return best;
}

QWidget *ScenarioRunner::findWidget(QWidget *window, const QString &text)
{
    const std::optional<Target> target = findTarget(window, text);
    return target ? target->widget : nullptr;
}

QWidget *ScenarioRunner::findField(QWidget *window, const QString &field)
{
    if (!window)
        return nullptr;
    // Among fields of the same name, the one with the keyboard's focus; else
    // the first in the window in front.
    QWidget *found = nullptr;
    for (QWidget *top : windowsOf(window)) {
        QWidget *first = nullptr;
        for (QWidget *w : top->findChildren<QWidget *>()) {
            if (!isShown(w, top))
                continue;
            QString placeholder;
            if (auto *e = qobject_cast<QLineEdit *>(w))
                placeholder = e->placeholderText();
            else if (auto *t = qobject_cast<QTextEdit *>(w))
                placeholder = t->placeholderText();
            else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
                placeholder = p->placeholderText();
            else
                continue;
            if (placeholder != field && w->accessibleName() != field && w->objectName() != field)
                continue;
            if (w->hasFocus())
                return w;
            if (!first)
                first = w;
        }
        if (first && (!found || takesInput(top)))
            found = first;
    }
    return found;
}

bool ScenarioRunner::hidesTypedText(const QWidget *field)
{
    if (!field)
        return true;
    if (auto *e = qobject_cast<const QLineEdit *>(field); e && e->echoMode() != QLineEdit::Normal)
        return true;
    return field->inputMethodHints().testAnyFlags(Qt::ImhSensitiveData | Qt::ImhHiddenText);
}

void ScenarioRunner::typeInto(QWidget *widget, const QString &text)
{
    auto send = [widget](int key, const QString &chars) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, chars);
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, chars);
        QCoreApplication::sendEvent(widget, &release);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\n' || c == u'\r') {
            send(Qt::Key_Return, QStringLiteral("\r"));
        } else if (c == u'\t') {
            send(Qt::Key_Tab, QStringLiteral("\t"));
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // One key for a character beyond the basic plane.
            send(Qt::Key_unknown, text.mid(i, 2));
            ++i;
        } else {
            send(Qt::Key_unknown, QString(c));
        }
    }
}

void ScenarioRunner::tapAt(QWidget *window, const QPointF &pos)
{
    deliver(window, QEvent::MouseButtonPress, pos, Qt::LeftButton);
    QCoreApplication::processEvents();
    deliver(window, QEvent::MouseButtonRelease, pos, Qt::NoButton);
    QCoreApplication::processEvents();
}

void ScenarioRunner::dragAcross(QWidget *window, const QPointF &from, const QPointF &to, int steps)
{
    deliver(window, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i) {
        pause(16);
        deliver(window, QEvent::MouseMove, from + (to - from) * (qreal(i) / steps), Qt::LeftButton);
    }
    deliver(window, QEvent::MouseButtonRelease, to, Qt::NoButton);
    QCoreApplication::processEvents();
}

template <typename Found>
Found ScenarioRunner::waitFor(const std::function<Found()> &find)
{
    for (qint64 waited = 0;; waited += kPollMs) {
        QCoreApplication::processEvents();
        if (Found found = find())
            return found;
        // A window closed shows nothing more, and a program quitting ends
        // the walk.
        if (waited >= kFindTimeoutMs || !m_window || programQuits())
            return Found();
        pause(kPollMs);
    }
}

bool ScenarioRunner::programQuits() const
{
    return (m_window && !m_window->isVisible()) || PhoneApp::instance().isQuitWaiting();
}

bool ScenarioRunner::fail(const ScenarioStep &step, const QString &why)
{
    // What a step misses once the program quits (a closed window shows
    // nothing, a window behind a page holding the quit takes no input) is
    // the quit's doing, not the walk's.
    if (programQuits())
        return endByQuit(step);
    m_failure = QStringLiteral("line %1: %2: %3").arg(step.line).arg(ScenarioScript::describe(step, !m_showTyped), why);
    m_log(QStringLiteral("scenario: FAILED ") + m_failure);
    return false;
}

bool ScenarioRunner::endByQuit(const ScenarioStep &step)
{
    m_endedByQuit = true;
    m_log(QStringLiteral("scenario: the program quits at line %1: %2: the walk ends there")
              .arg(step.line)
              .arg(ScenarioScript::describe(step, !m_showTyped)));
    return false;
}

bool ScenarioRunner::runStep(const ScenarioStep &step)
{
    QWidget *window = m_window;
    m_showTyped = false;
    if (!window)
        return fail(step, "the window is gone");
    if (programQuits())
        return endByQuit(step);
    const QString &c = step.command;
    if (c != u"type")
        m_log(QStringLiteral("scenario: ") + ScenarioScript::describe(step, true));
    if (c == u"tap") {
        // What shows the text must be where a finger reaches it: not under
        // another view or a window in front, nor off the screen.
        std::optional<Target> found;
        const auto target = waitFor<std::optional<Target>>([&]() -> std::optional<Target> {
            found = findTarget(window, step.args[0], Purpose::Tap);
            if (found && !isCovered(found->widget, found->window, found->area.center()))
                return found;
            return std::nullopt;
        });
        if (!target) {
            if (found)
                return fail(step,
                            QStringLiteral("it is covered by ")
                                + whatCovers(found->widget, found->window, found->area.center()));
            if (QWidget *off = offTheScreen(window, step.args[0]))
                return fail(step, QStringLiteral("it lies off the screen: ") + describeWidget(off));
            return fail(step, "nothing shows this text");
        }
        tapAt(target->window, target->area.center());
    } else if (c == u"type") {
        QWidget *w = waitFor<QWidget *>([&] { return findField(window, step.args[0]); });
        m_showTyped = w && !hidesTypedText(w);
        m_log(QStringLiteral("scenario: ") + ScenarioScript::describe(step, !m_showTyped));
        if (!w)
            return fail(step, "no such field");
        w->window()->activateWindow();
        w->setFocus(Qt::OtherFocusReason);
        typeInto(w, step.args[1]);
    } else if (c == u"swipe") {
        QWidget *across = window;
        QRectF area = window->rect();
        if (step.args.size() > 1) {
            const auto target = waitFor<std::optional<Target>>([&] { return findTarget(window, step.args[1]); });
            if (!target)
                return fail(step, "nothing shows this text");
            across = target->window;
            area = target->area;
        }
        const QPointF centre = area.center();
        // Sideways the finger travels more than half the width: a paged view
        // turns its page by the distance alone, however late a busy machine
        // delivers the moves (by speed alone it would take it for a slow drag).
        const qreal dx = area.width() * 0.7;
        const qreal dy = qMin<qreal>(area.height() * 0.4, 200);
        const QString &way = step.args[0];
        QPointF delta = way == u"left" ? QPointF(-dx, 0)
            : way == u"right"          ? QPointF(dx, 0)
            : way == u"up"             ? QPointF(0, -dy)
                                       : QPointF(0, dy);
        dragAcross(across, centre - delta / 2, centre + delta / 2);
    } else if (c == u"wait") {
        pause(step.args[0].toLongLong());
    } else if (c == u"expect") {
        if (!waitFor<std::optional<Target>>([&] { return findTarget(window, step.args[0]); }))
            return fail(step, "nothing visible shows this text");
    } else if (c == u"shot") {
        const QString file = QDir(m_shotDir).absoluteFilePath(step.args[0]);
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (!window->grab().save(file))
            return fail(step, "cannot save " + file);
        // Every screen a walk takes a picture of shows its labels whole.
        QStringList cut;
        for (QWidget *shown : windowsOf(window)) {
            for (const CutLabel &label : cutLabels(shown))
                cut << describe(label);
        }
        if (!cut.isEmpty())
            return fail(step, QStringLiteral("a label cuts its text: ") + cut.join(QStringLiteral("; ")));
    } else if (c == u"quit") {
        m_quit = true;
    }
    settle();
    // A quit that came while the step ran (a wait it cut short, what a tap
    // started) ends the walk at this step, not at the next one.
    if (programQuits())
        return endByQuit(step);
    return true;
}

int ScenarioRunner::run()
{
    m_failure.clear();
    m_quit = false;
    m_endedByQuit = false;
    settle();
    for (const ScenarioStep &step : std::as_const(m_steps)) {
        if (!runStep(step))
            return m_endedByQuit ? 0 : 1;
        if (m_quit)
            break;
    }
    // The walk's own quit: the program's quit goes on.
    m_endedByQuit = programQuits();
    return 0;
}

} // namespace tide
