#pragma once
// Fixtures for the screen kit's tests: a phone-sized window, the manual
// scheduler, and a controller that writes down its life.
#include "platform/threads/Scheduler.h"
#include "platform/ui/ViewController.h"

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <memory>

namespace tide::test {

// Switches the scheduler to manual time for the life of the object and
// finishes leftover animations afterwards.
struct ManualTime
{
    ManualTime() { Scheduler::instance().setManual(true); }
    ~ManualTime();
    static void advance(qint64 ms);
};

// A shown 320 x 568 window that is the key window.
std::unique_ptr<QWidget> makeWindow();

// A picture of pixels that differ from their neighbours, so that each
// misplaced or misweighed pixel shows; translucent ones are premultiplied.
QImage noisePicture(const QSize &size, bool opaque);

// Writes "name.event" (with "(animated)" when the flag is set) into a log.
class Recorder : public ViewController
{
    Q_OBJECT
public:
    Recorder(const QString &name, QStringList *log, QObject *parent = nullptr)
        : ViewController(parent)
        , m_name(name)
        , m_log(log)
    {
        setTitle(name);
    }

protected:
    void viewDidLoad() override { *m_log << m_name + ".didLoad"; }
    void viewWillAppear(bool a) override { note("willAppear", a); }
    void viewDidAppear(bool a) override { note("didAppear", a); }
    void viewWillDisappear(bool a) override { note("willDisappear", a); }
    void viewDidDisappear(bool a) override { note("didDisappear", a); }

private:
    void note(const char *what, bool animated)
    {
        *m_log << m_name + "." + what + (animated ? "(animated)" : "");
    }
    QString m_name;
    QStringList *m_log;
};

} // namespace tide::test
