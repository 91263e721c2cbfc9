#include "platform/threads/Environment.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QtGlobal>
#include <sys/stat.h>
#include <unistd.h>

namespace tide {

void prepareEnvironment(bool forceOffscreen, double scale)
{
    const bool haveDisplay = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (forceOffscreen || (!haveDisplay && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Qt wants a private runtime folder; make the one it would pick.
        const QByteArray dir = "/tmp/runtime-" + QByteArray::number(uint(geteuid()));
        ::mkdir(dir.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", dir);
    }
    // The camera's media framework (GStreamer, under Qt Multimedia) would
    // keep its plugin registry in the user's cache, written on the main
    // thread as the scanner's camera starts: it is pointed under the
    // system's null device, which is no folder, so it reads nothing there and
    // makes no file (it looks its plugins up again at the first camera of a
    // run). A registry place the user named is used as named.
    if (!qEnvironmentVariableIsSet("GST_REGISTRY"))
        qputenv("GST_REGISTRY", "/dev/null/gstreamer-registry.bin");
    // The web engine, loaded from its plugin when the browser first opens,
    // shares the window system's graphics contexts; that must be asked for
    // before the application object is made.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--no-sandbox"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --no-sandbox").trimmed());
    }
}

} // namespace tide
