#pragma once
// Qt's own file dialog (not the desktop's), as a page opens it for the user
// to choose a file: made ahead while the page is up, so that a tap only
// shows it.
//
// Made at the tap, the first dialog of a run held the main thread for the
// whole opening: Qt reads and decodes every icon it asks the style for (the
// tool buttons', a drive's, a folder's, a file's: four fifths of the
// making), builds some forty widgets, and the window is then painted twice
// (as it shows, and again as it becomes the active window). prepare() takes
// the making out of the tap, in steps after a pause for the page's own
// start, each one turn of the event loop and a pause after it (the loop
// paints and takes touches in between): one icon a step, which WidgetStyle
// keeps for the run, then the dialog itself, whose folder Qt's file-info
// gatherer thread lists meanwhile. The tap shows that
// dialog: its layout and the two paints. A dialog is used once and goes as
// it closes; the next is made ahead as it closes, the page still up. A tap
// before the dialog is made makes what is left of it there and then.
//
// Qt's dialog reads what it would remember (the folders visited, its
// layout) from Qt's settings as it is made and writes them as it goes;
// Sandbox::setUp keeps those settings off the disk, so that a dialog made
// ahead, shown or not, reads and writes no file of its own.
#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace tide {

class FileChooser : public QObject
{
    Q_OBJECT
public:
    // Sets a new dialog up (its title, file mode, name filters) as it is
    // made, before it lists its folder.
    using SetUp = std::function<void(QFileDialog *)>;

    // The dialogs are children of `page` (window-modal over its window) and
    // go with it; so does the chooser.
    FileChooser(QWidget *page, SetUp setUp);
    ~FileChooser() override;

    // Begins making the next dialog ahead, a step at a time; nothing when it
    // is made or being made, or a dialog is open.
    void prepare();
    // Opens the dialog made ahead, making now what is left of it; `chosen`
    // is called with the file the user chooses, if one is chosen.
    void open(std::function<void(const QString &)> chosen);

    // The dialog made ahead, not yet opened; null until it is made.
    QFileDialog *next() const { return m_next; }
    // The dialog open now; null when none is.
    QFileDialog *current() const { return m_open; }

private:
    void runStep();
    QFileDialog *makeDialog();

    QPointer<QWidget> m_page;
    SetUp m_setUp;
    QPointer<QFileDialog> m_next;
    QPointer<QFileDialog> m_open;
    int m_step = 0; // the steps of making the next dialog that have run
    quint64 m_task = 0;
};

} // namespace tide
