// A scanner plugin for the tests, built as tide-scanner.so in a folder of its
// own: a camera that is always there and gives 1280 x 720 frames thirty
// times a second (or as often as a test asks), as a camera delivers them,
// on the main thread, each to the page when it wants it. The frames are a few pictures made once and given
// in turn (a camera reuses its buffers too), a grey scene with shapes and
// noise, without a code; a test can have it give a picture of its own
// instead, and can hold its frames back.
//
// A test drives it through properties of the plugin's root object:
//   "deliver" (bool, true): frames go to the page; false: wanted() is still
//       asked, but the frame is held back (a run of the camera without
//       readings);
//   "picture" (QImage): given instead of the scene while set;
//   "interval" (int, 33): the milliseconds between two frames of a camera
//       view started from then on;
// and reads what it did:
//   "ticks": frames the camera had; "offered": frames given to the page;
//   "skipped": frames the page did not want; "views": camera views alive.
#include "platform/engines/EngineInterfaces.h"

#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace {

QObject *g_root = nullptr;

void bump(const char *counter)
{
    g_root->setProperty(counter, g_root->property(counter).toLongLong() + 1);
}

// Made once, for every view.
const QList<QImage> &scenes()
{
    static QList<QImage> frames;
    if (!frames.isEmpty())
        return frames;
    QRandomGenerator random(54);
    for (int i = 0; i < 4; ++i) {
        QImage frame(1280, 720, QImage::Format_RGB32);
        QPainter p(&frame);
        QLinearGradient light(0, 0, 1280, 720);
        light.setColorAt(0, QColor(170, 165, 160));
        light.setColorAt(1, QColor(90, 95, 100));
        p.fillRect(frame.rect(), light);
        for (int n = 0; n < 40; ++n) {
            const int grey = int(random.bounded(256));
            p.fillRect(int(random.bounded(1200)), int(random.bounded(680)), int(random.bounded(20, 240)),
                       int(random.bounded(10, 160)), QColor(grey, grey, grey));
        }
        p.end();
        for (int y = 0; y < frame.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
            for (int x = 0; x < frame.width(); ++x) {
                const int noise = int(random.bounded(9)) - 4;
                const int g = qBound(0, qGray(line[x]) + noise, 255);
                line[x] = qRgb(g, g, g);
            }
        }
        frames << frame;
    }
    return frames;
}

class SimulatedCameraView : public QWidget, public tide::CameraView
{
public:
    explicit SimulatedCameraView(QWidget *parent)
        : QWidget(parent)
    {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(60, 60, 60));
        setPalette(pal);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        g_root->setProperty("views", g_root->property("views").toInt() + 1);
    }
    ~SimulatedCameraView() override { g_root->setProperty("views", g_root->property("views").toInt() - 1); }

    QWidget *widget() override { return this; }

    bool start(const std::function<bool()> &wanted, const std::function<void(const QImage &)> &frame) override
    {
        m_wanted = wanted;
        m_frame = frame;
        m_timer.start(std::max(1, g_root->property("interval").toInt()));
        return true;
    }

    void stop() override { m_timer.stop(); }

private:
    void tick()
    {
        bump("ticks");
        if (m_wanted && !m_wanted()) {
            bump("skipped");
            return;
        }
        if (!g_root->property("deliver").toBool())
            return;
        const QImage picture = g_root->property("picture").value<QImage>();
        const QImage &next = picture.isNull() ? scenes()[m_next++ % scenes().size()] : picture;
        bump("offered");
        if (m_frame)
            m_frame(next);
    }

    QTimer m_timer;
    int m_next = 0;
    std::function<bool()> m_wanted;
    std::function<void(const QImage &)> m_frame;
};

} // namespace

class SimulatedCameraPlugin : public QObject, public tide::CameraEngine
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TIDE_CAMERA_ENGINE_IID)
    Q_INTERFACES(tide::CameraEngine)

public:
    SimulatedCameraPlugin()
    {
        g_root = this;
        setProperty("deliver", true);
        for (const char *counter : {"ticks", "offered", "skipped"})
            setProperty(counter, qint64(0));
        setProperty("views", 0);
        setProperty("interval", 33);
    }

    bool hasCamera() override { return true; }
    tide::CameraView *createCameraView(QWidget *parent) override { return new SimulatedCameraView(parent); }
};

#include "SimulatedCameraPlugin.moc"
