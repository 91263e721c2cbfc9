#pragma once
// Walks a window from a script, for headless runs and end-to-end tests. The
// script's lines are described in platform/scenario/ScenarioScript.h:
//
//   tap TEXT                 taps what shows TEXT
//   type FIELD TEXT          types TEXT into the text field (one line or
//                            several) whose placeholder or accessible name is
//                            FIELD; "\n" in a quoted TEXT is the Return key
//   swipe left|right|up|down [TEXT]
//                            drags a finger across the window (or across
//                            what shows TEXT)
//   wait MS                  lets the program run for MS milliseconds
//   expect TEXT              fails unless something visible shows TEXT
//   shot FILE.png            saves a picture of the window; fails when a label
//                            shown cuts its text (CutLabels.h)
//   quit                     ends the run
//
// Things are found by what they show: a button's or label's text, a text
// field's text or placeholder, an accessible name, or a text a widget paints
// itself and reports (platform/ui/PaintedTexts.h: tab-strip segments, picker
// rows, the tab bar's words, chart labels), in the main window and in the
// program's windows shown over it (the text-message composer, the share
// sheet). The whole text is preferred to a part of one, what a touch reaches
// to what is covered (nothing behind a modal window, or behind one shown in
// front as platform/ui/WindowInFront.h does, is reached), for tap a control
// to a plain text, and what lies in front to what lies behind.
// Touches go through the window that shows the thing, like real ones. A tap
// is made only where a finger reaches what shows the text: when another view
// lies over that spot (an overlay, an alert, the tab bar), a window in front
// takes the input, or the thing lies off the screen (below its edge, a row
// scrolled out of sight), the step fails at its line saying what covers it,
// and nothing is tapped. After each step the runner waits until no animation
// runs. tap, type, swipe and expect wait up to ten seconds for what they look
// for (a tap also for its target to come out from under a cover). With the
// Scheduler in manual mode the runner advances it instead of waiting.
//
// A quit of the program while the walk is under way (a quit signal, the
// window closed, --quit-after), whether it closes the window at once or a
// page holds it (PhoneApp::holdQuit), ends the walk at the step under way,
// whatever that step was doing or waiting for: the steps left are not run,
// and the run's status is 0. The quit under way, not the runner, then ends
// the program (endedByQuit()).
//
// The log shows each step as it runs, except what is typed into a password
// field or a field for codes (a field that hides its text, or one whose input
// hints mark it sensitive): that shows as a mask, also when the step fails.
#include "platform/scenario/ScenarioScript.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace tide {

class ScenarioRunner : public QObject
{
    Q_OBJECT
public:
    explicit ScenarioRunner(QWidget *window, QObject *parent = nullptr);

    // Reads the script; false with a message when the file cannot be read
    // or a line is not understood.
    bool load(const QString &file, QString *error);
    bool setScript(const QString &text, QString *error);
    // Where shot FILE goes when FILE is relative (default: the current folder).
    void setShotDir(const QString &dir) { m_shotDir = dir; }
    void setLog(std::function<void(const QString &)> log) { m_log = std::move(log); }

    // Runs the script: 0 when every step passed or a quit of the program
    // ended the walk, 1 at the first failure.
    int run();
    QString failure() const { return m_failure; }
    // Whether the program was quitting as the run ended (the walk cut short
    // by the quit, or its last step done meanwhile): the quit under way
    // ends the program, once the pages that hold it let go.
    bool endedByQuit() const { return m_endedByQuit; }

    // What shows a text: the widget, the window it lies in (the main window
    // or one shown over it) and the part of that window to touch (all of
    // what shows of the widget, or the painted part).
    struct Target
    {
        QWidget *widget = nullptr;
        QRectF area; // coordinates of window
        QWidget *window = nullptr;
    };
    enum class Purpose { Read, Tap };
    static std::optional<Target> findTarget(QWidget *window, const QString &text, Purpose purpose = Purpose::Read);
    // The widget of the window that shows the text, the one in front first.
    static QWidget *findWidget(QWidget *window, const QString &text);
    // The text field (one line or several) with that placeholder or
    // accessible name, in the main window or one over it; among several, the
    // one with the keyboard's focus.
    static QWidget *findField(QWidget *window, const QString &field);
    // Whether what is typed into the field must not be shown: it hides its
    // text, or its input hints mark it sensitive or hidden.
    static bool hidesTypedText(const QWidget *field);
    // Types the text into the widget key by key; a new line is the Return
    // key, a tab the Tab key.
    static void typeInto(QWidget *widget, const QString &text);
    // Touches through the window, in window coordinates.
    static void tapAt(QWidget *window, const QPointF &pos);
    static void dragAcross(QWidget *window, const QPointF &from, const QPointF &to, int steps = 8);
    // Lets the program run (or advances a manual Scheduler) for ms.
    static void pause(qint64 ms);
    // Waits until no animation runs (at most three seconds).
    static void settle();

private:
    bool runStep(const ScenarioStep &step);
    bool fail(const ScenarioStep &step, const QString &why);
    bool endByQuit(const ScenarioStep &step);
    // Whether the program is quitting: its window closed (by the quit, or
    // by the user, which quits), or a quit asked waits for a page.
    bool programQuits() const;
    template <typename Found>
    Found waitFor(const std::function<Found()> &find);

    QPointer<QWidget> m_window;
    QList<ScenarioStep> m_steps;
    // The step under way shows its typed text (false until its field is
    // known not to hide it).
    bool m_showTyped = false;
    QString m_shotDir;
    QString m_failure;
    bool m_quit = false;
    bool m_endedByQuit = false;
    std::function<void(const QString &)> m_log;
};

} // namespace tide
