// The yardstick for the program's start: a bare Qt Widgets window of the
// phone's size with one label, shown once and closed, under the same display
// settings the program gives itself (offscreen, two device pixels a point).
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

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
    window.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
