/*
 * Parses a line-based script into steps and replays them against one window, finding widgets by
 * the text they show and sending synthetic mouse and key events to them. parse fills m_steps, and
 * run walks those steps in order: it logs each one, passes it to runStep, and stops at the first
 * failure or after quit. Every widget lookup polls through waitFor, and each step that passes ends
 * with settle, so running animations finish before the next step starts. pause either spins a real
 * event loop or, when the Scheduler is manual, advances it in 16 ms frames.
 */
#include "platform/ScenarioRunner.h"

#include "platform/Animation.h"
#include "platform/Scheduler.h"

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
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace tide {

namespace {
// Also bounds how long settle waits for animations; kPollMs is the gap between two lookups in
// waitFor.
constexpr qint64 kFindTimeoutMs = 3000;
constexpr qint64 kPollMs = 20;

// Splits a line into words; double quotes keep spaces inside a word.
QStringList words(const QString &line)
{
    QStringList out;
    QString current;
    bool quoted = false;
    // any marks a word that held quotes, so "" yields an empty word; quotes inside a word are
    // dropped, e.g. a"b c"d gives one word, ab cd.
    bool any = false;
    for (const QChar c : line) {
        if (c == u'"') {
            quoted = !quoted;
            any = true;
        } else if (c.isSpace() && !quoted) {
            if (any || !current.isEmpty())
                out << current;
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (any || !current.isEmpty())
        out << current;
    return out;
}

// The part of the widget that shows in the window (clipped by every view it
// lies in), in window coordinates; empty when it does not show.
QRect visibleRect(const QWidget *w, const QWidget *window)
{
    if (!w->isVisibleTo(window))
        return {};
    // Each pass shifts the rectangle into the parent's coordinates and clips it to the parent;
    // e.g. a 100x30 widget at (10,390) in a 400-high parent keeps (10,390,100,10).
    QRect r = w->rect();
    for (const QWidget *v = w; v && v != window; v = v->parentWidget()) {
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(v->graphicsEffect())) {
            if (effect->opacity() < 0.01)
                return {};
        }
        // Reaching a parentless widget before the window means the widget is not inside this
        // window.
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

QStringList textsOf(const QWidget *w)
{
    QStringList texts;
    // Only the first matching widget class contributes its own text, but any widget can still
    // match by its accessible name.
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
    // Empty texts are dropped, so a widget showing nothing is never a candidate.
    texts.removeAll(QString());
    return texts;
}

// Whether a touch at the centre of what shows of the widget lands on it.
bool uncovered(QWidget *w, QWidget *window)
{
    const QPoint centre = visibleRect(w, window).center();
    QWidget *hit = window->childAt(centre);
    // childAt returns the deepest child, so a hit on one of w's descendants still counts as
    // landing on w.
    for (QWidget *v = hit; v; v = v->parentWidget()) {
        if (v == w)
            return true;
    }
    return false;
}

void deliver(QWidget *window, QEvent::Type type, const QPointF &pos, Qt::MouseButtons buttons)
{
    const QPointF global = window->mapToGlobal(pos);
    // button is the button that changed (none for a move), while buttons is the state after the
    // event, which is why a release passes NoButton.
    QMouseEvent event(type, pos, pos, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    // Sending to the native window lets Qt route the event as real input, so an overlay or popup
    // over the point takes it; without one, the child under the point gets it in its own
    // coordinates.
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
        // Each line is flushed at once, so progress shows even when stdout is a pipe.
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
    return parse(QString::fromUtf8(f.readAll()), error);
}

bool ScenarioRunner::setScript(const QString &text, QString *error)
{
    return parse(text, error);
}

bool ScenarioRunner::parse(const QString &text, QString *error)
{
    // Earlier steps are discarded first; a failing line leaves only the steps parsed before it.
    m_steps.clear();
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        QStringList w = words(line);
        const QString command = w.takeFirst();
        auto bad = [&](const QString &why) {
            if (error)
                *error = QStringLiteral("line %1: %2: %3").arg(i + 1).arg(line, why);
            return false;
        };
        // A text may be given unquoted with spaces: the rest of the line.
        const QString rest = line.mid(command.size()).trimmed();
        // E.g. tap "Sign in" gives Sign in without quotes, tap Sign in gives the same, but tap "a"
        // b keeps the raw rest, quotes included.
        const QString restText = (rest.startsWith(u'"') && rest.endsWith(u'"') && rest.size() >= 2 && w.size() == 1)
                                     ? w.first()
                                     : rest;
        // The line number counts blank and comment lines, so messages point into the file as
        // written.
        Step step{i + 1, command, {}};
        if (command == "tap" || command == "expect") {
            if (rest.isEmpty())
                return bad("needs a text");
            step.args << restText;
        } else if (command == "type") {
            if (w.size() < 2)
                return bad("needs a field and a text");
            // The words after the field are rejoined with single spaces, so runs of spaces inside
            // unquoted text collapse.
            step.args << w.first() << w.mid(1).join(u' ');
        } else if (command == "swipe") {
            if (w.isEmpty() || !QStringList({"left", "right", "up", "down"}).contains(w.first()))
                return bad("needs left, right, up or down");
            step.args << w.first();
            if (w.size() > 1)
                step.args << w.mid(1).join(u' ');
        } else if (command == "wait") {
            bool ok = false;
            // Only the first word is read; an empty or non-numeric value fails toInt.
            const int ms = w.value(0).toInt(&ok);
            if (!ok || ms < 0)
                return bad("needs milliseconds");
            step.args << QString::number(ms);
        } else if (command == "shot") {
            if (w.size() != 1)
                return bad("needs one file name");
            step.args << w.first();
        } else if (command == "quit") {
        } else {
            return bad("unknown command");
        }
        m_steps << step;
    }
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
    QTimer::singleShot(int(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

void ScenarioRunner::settle()
{
    QCoreApplication::processEvents();
    // Gives up after about three seconds of 16 ms pauses, returning even if animations still run.
    for (qint64 waited = 0; Animation::runningCount() > 0 && waited < kFindTimeoutMs; waited += 16)
        pause(16);
    QCoreApplication::processEvents();
}

QWidget *ScenarioRunner::findWidget(QWidget *window, const QString &text)
{
    if (!window)
        return nullptr;
    struct Match
    {
        QWidget *widget;
        int rank;
    };
    QList<Match> matches;
    QList<QWidget *> all = window->findChildren<QWidget *>();
    all.prepend(window);
    for (int i = 0; i < all.size(); ++i) {
        QWidget *w = all[i];
        const QStringList texts = textsOf(w);
        if (texts.isEmpty() || !isShown(w, window))
            continue;
        int rank = -1;
        for (const QString &t : texts) {
            // Exact means equal after trimming the widget's text; partial is a case-sensitive
            // substring.
            if (t.trimmed() == text)
                rank = qMax(rank, 2);
            else if (t.contains(text))
                rank = qMax(rank, 1);
        }
        if (rank < 0)
            continue;
        // In front: exact over partial, reachable over covered, later
        // (drawn over) over earlier.
        matches << Match{w, rank * 4 + (uncovered(w, window) ? 2 : 0)};
    }
    QWidget *best = nullptr;
    int bestRank = -1;
    for (const Match &m : matches) {
        // >= lets a later widget in findChildren order win a tie, and the window, prepended, loses
        // to any child.
        if (m.rank >= bestRank) {
            best = m.widget;
            bestRank = m.rank;
        }
    }
    return best;
}

QWidget *ScenarioRunner::findField(QWidget *window, const QString &field)
{
    if (!window)
        return nullptr;
    // The first shown text field that matches wins; the window itself is not checked, and
    // objectName also matches.
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!isShown(w, window))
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
        if (placeholder == field || w->accessibleName() == field || w->objectName() == field)
            return w;
    }
    return nullptr;
}

void ScenarioRunner::tapAt(QWidget *window, const QPointF &pos)
{
    deliver(window, QEvent::MouseButtonPress, pos, Qt::LeftButton);
    // Handling events between press and release lets press handlers run before the release
    // arrives, as with a real touch.
    QCoreApplication::processEvents();
    deliver(window, QEvent::MouseButtonRelease, pos, Qt::NoButton);
    QCoreApplication::processEvents();
}

void ScenarioRunner::dragAcross(QWidget *window, const QPointF &from, const QPointF &to, int steps)
{
    deliver(window, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i) {
        pause(16);
        // E.g. 8 steps from (0,0) to (80,0) move to 10, 20, …, 80, 16 ms apart, before releasing
        // at the end.
        deliver(window, QEvent::MouseMove, from + (to - from) * (qreal(i) / steps), Qt::LeftButton);
    }
    deliver(window, QEvent::MouseButtonRelease, to, Qt::NoButton);
    QCoreApplication::processEvents();
}

QWidget *ScenarioRunner::waitFor(const std::function<QWidget *()> &find)
{
    // find runs at least once, and once more when the wait reaches the timeout, about 151 tries in
    // all; pause keeps a manual Scheduler moving in between.
    for (qint64 waited = 0;; waited += kPollMs) {
        QCoreApplication::processEvents();
        if (QWidget *w = find())
            return w;
        if (waited >= kFindTimeoutMs)
            return nullptr;
        pause(kPollMs);
    }
}

bool ScenarioRunner::fail(const Step &step, const QString &why)
{
    // The message is kept for failure() as well as logged.
    m_failure = QStringLiteral("line %1: %2 %3: %4").arg(step.line).arg(step.command, step.args.join(u' '), why);
    m_log(QStringLiteral("scenario: FAILED ") + m_failure);
    return false;
}

bool ScenarioRunner::runStep(const Step &step)
{
    // m_window is a QPointer, so it reads null once the window has been destroyed.
    QWidget *window = m_window;
    if (!window)
        return fail(step, "the window is gone");
    const QString &c = step.command;
    if (c == "tap") {
        QWidget *w = waitFor([&] { return findWidget(window, step.args[0]); });
        if (!w)
            return fail(step, "nothing shows this text");
        tapAt(window, QRectF(visibleRect(w, window)).center());
    } else if (c == "type") {
        QWidget *w = waitFor([&] { return findField(window, step.args[0]); });
        if (!w)
            return fail(step, "no such field");
        window->activateWindow();
        w->setFocus(Qt::OtherFocusReason);
        for (const QChar ch : step.args[1]) {
            // Key_unknown with the character as text makes the field insert it as typed text; each
            // character gets a press and a release.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(w, &release);
        }
    } else if (c == "swipe") {
        QRectF area = window->rect();
        if (step.args.size() > 1) {
            QWidget *w = waitFor([&] { return findWidget(window, step.args[1]); });
            if (!w)
                return fail(step, "nothing shows this text");
            area = visibleRect(w, window);
        }
        const QPointF centre = area.center();
        // The drag spans 40% of the area, capped at 140 wide or 200 tall; e.g. on a 360x640
        // window, left goes from (250,320) to (110,320).
        const qreal dx = qMin<qreal>(area.width() * 0.4, 140);
        const qreal dy = qMin<qreal>(area.height() * 0.4, 200);
        const QString &way = step.args[0];
        QPointF delta = way == "left" ? QPointF(-dx, 0) : way == "right" ? QPointF(dx, 0)
                                                    : way == "up"      ? QPointF(0, -dy)
                                                                       : QPointF(0, dy);
        dragAcross(window, centre - delta / 2, centre + delta / 2);
    } else if (c == "wait") {
        pause(step.args[0].toLongLong());
    } else if (c == "expect") {
        if (!waitFor([&] { return findWidget(window, step.args[0]); }))
            return fail(step, "nothing visible shows this text");
    } else if (c == "shot") {
        // Relative names resolve against m_shotDir, absolute ones stay as given, and missing
        // parent folders are created.
        const QString file = QDir(m_shotDir).absoluteFilePath(step.args[0]);
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (!window->grab().save(file))
            return fail(step, "cannot save " + file);
    } else if (c == "quit") {
        // The run stops only after this step's settle, so work the step started can finish first.
        m_quit = true;
    }
    // Only steps that pass reach this point; failures return before waiting.
    settle();
    return true;
}

int ScenarioRunner::run()
{
    // Both are reset so the same script can be run again; the first settle lets the window finish
    // appearing before any step.
    m_failure.clear();
    m_quit = false;
    settle();
    for (const Step &step : std::as_const(m_steps)) {
        m_log(QStringLiteral("scenario: %1 %2").arg(step.command, step.args.join(u' ')).trimmed());
        if (!runStep(step))
            return 1;
        if (m_quit)
            break;
    }
    // An empty script also returns 0.
    return 0;
}

} // namespace tide
