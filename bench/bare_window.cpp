// The yardstick for the program's start: a bare Qt Widgets window of the
// phone's size with one label, under the same display settings the program
// gives itself (offscreen, two device pixels a point). Like the program with
// --quit-after 0, it quits once its first frame is on the screen (the window
// system has exposed it and the frame is painted) and the loop has turned,
// and ends as the program does, without the libraries' teardown. Like the
// program's own notice (tide.app, at debug level), it says so in its log:
// "the first frame is on the screen".
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

namespace {

// The frame is painted while the exposure is handled, after this filter.
class QuitAfterFirstFrame : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && !m_seen) {
            m_seen = true;
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    qInfo("the first frame is on the screen");
                    QApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(320, 568);
    QLabel label(QStringLiteral("潮汐助手"), &window);
    label.setGeometry(0, 0, 320, 568);
    label.setAlignment(Qt::AlignCenter);
    QuitAfterFirstFrame watch;
    window.show();
    window.windowHandle()->installEventFilter(&watch);
    const int status = app.exec();
    std::fflush(nullptr);
    std::_Exit(status);
}
