#pragma once
// Walks a window from a script, for headless runs and end-to-end tests.
// One command a line ('#' starts a comment):
//
//   tap TEXT                 taps the visible widget that shows TEXT
//   type FIELD TEXT          types TEXT into the text field whose
//                            placeholder (or accessible name) is FIELD
//   swipe left|right|up|down [TEXT]
//                            drags a finger across the window (or across
//                            the widget showing TEXT)
//   wait MS                  lets the program run for MS milliseconds
//   expect TEXT              fails unless a visible widget shows TEXT
//   shot FILE.png            saves a picture of the window
//   quit                     ends the run
//
// A TEXT or FIELD with spaces goes in double quotes. Widgets are found by
// what they show: a button's or label's text, a text field's text or
// placeholder, or an accessible name. Touches go through the window like real
// ones, so a cover (an overlay, an alert) takes them. After each step the
// runner waits until no animation runs. tap and expect wait up to three
// seconds for their widget. With the Scheduler in manual mode the runner
// advances it instead of waiting.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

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

    // Runs the script: 0 when every step passed, 1 at the first failure.
    int run();
    QString failure() const { return m_failure; }

    // The widget of the window that shows the text, the one in front first.
    static QWidget *findWidget(QWidget *window, const QString &text);
    // The text field with that placeholder or accessible name.
    static QWidget *findField(QWidget *window, const QString &field);
    // Touches through the window, in window coordinates.
    static void tapAt(QWidget *window, const QPointF &pos);
    static void dragAcross(QWidget *window, const QPointF &from, const QPointF &to, int steps = 8);
    // Lets the program run (or advances a manual Scheduler) for ms.
    static void pause(qint64 ms);
    // Waits until no animation runs (at most three seconds).
    static void settle();

private:
    struct Step
    {
        int line;
        QString command;
        QStringList args;
    };
    bool parse(const QString &text, QString *error);
    bool runStep(const Step &step);
    bool fail(const Step &step, const QString &why);
    QWidget *waitFor(const std::function<QWidget *()> &find);

    QPointer<QWidget> m_window;
    QList<Step> m_steps;
    QString m_shotDir;
    QString m_failure;
    bool m_quit = false;
    std::function<void(const QString &)> m_log;
};

} // namespace tide
