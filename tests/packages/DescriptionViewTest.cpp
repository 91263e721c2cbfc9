// A package's or promotion's description in its web view, against a small
// web server on 127.0.0.1: pictures from the web show against the base
// address of the setting; a local file's picture and the program's own
// resources are never read. The server answers every request with a red
// picture.
#include "LoopbackHttpServer.h"
#include "TestSupport.h"

#include "packages/PackageNoteView.h"
#include "platform/Settings.h"
#include "platform/engines/Plugins.h"
#include "platform/scenario/ScenarioRunner.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/View.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

using tide::test::waitFor;

QByteArray png(const QColor &colour)
{
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Pixels of the picture close to the colour.
int pixelsNear(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue())
                 <= 24;
        }
    return n;
}

// The pixels of the picture that are exactly the colour (quick enough to look
// at every repaint).
int pixelsOf(const QImage &image, const QColor &colour)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRgb wanted = colour.rgb();
    int n = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        n += int(std::count(line, line + rgb.width(), wanted));
    }
    return n;
}

// The window as the screen shows it once repainted over what the screen
// held before, here the colour given.
QImage repaintedOver(QWidget *window, const QColor &before)
{
    QImage image(window->size() * window->devicePixelRatio(), QImage::Format_RGB32);
    image.setDevicePixelRatio(window->devicePixelRatio());
    image.fill(before);
    window->render(&image);
    return image;
}

} // namespace

class DescriptionView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.reply = tide::test::LoopbackHttpServer::httpReply(200, "OK", "image/png", png(Qt::red));
        window = std::make_unique<QWidget>();
        tide::setFrame(window.get(), QRectF(0, 0, 320, 300));
        tide::setBackgroundColor(window.get(), Qt::white);
        view = new PackageNoteView(window.get());
        tide::setFrame(view, QRectF(0, 0, 320, 300));
        loads = std::make_unique<tide::test::PageLoads>(view, &PackageNoteView::loadFinished);
        window->show();
        QCoreApplication::processEvents();
    }

    QImage painted() const { return tide::test::grabWidget(window.get()); }

    // The paths the server was asked for.
    QList<QByteArray> asked() const
    {
        QList<QByteArray> paths;
        for (const auto &request : server.received)
            paths << request.target;
        return paths;
    }

    tide::test::TempSandbox sandbox;
    tide::test::LoopbackHttpServer server;
    std::unique_ptr<QWidget> window;
    PackageNoteView *view = nullptr;
    std::unique_ptr<tide::test::PageLoads> loads;
};

TEST_F(DescriptionView, ShowsPicturesFromTheWebButNoLocalFile)
{
    // A red picture on the web under the base address, and a blue one as a
    // file beside the program.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = QDir(dir.path()).filePath("blue.png");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(png(Qt::blue));
    out.close();

    tide::Settings::instance().set("packages/descriptionBase", server.url("/desc/"));
    const QString html = QStringLiteral("<body style='margin:0;background:white'>"
                                        "<img src='red.png' width='48' height='48'>"
                                        "<img src='%1' width='48' height='48'>"
                                        "<p>流量包说明</p></body>")
                             .arg(QUrl::fromLocalFile(file).toString());
    view->loadHTMLString(html, PackageNoteView::descriptionBaseURL());
    EXPECT_EQ(view->baseURL(), QUrl(server.url("/desc/")));
    ASSERT_TRUE(loads->waitForNext());

    // The web picture is asked for under the base address, and shows.
    ASSERT_TRUE(waitFor([&] { return asked().contains("/desc/red.png"); })) << asked().size() << " requests";
    ASSERT_TRUE(waitFor([&] { return pixelsNear(painted(), Qt::red) > 1000; }));
    const QString shots = QDir(tide::test::binaryDir()).filePath("screenshots/packages");
    QDir().mkpath(shots);
    painted().save(QDir(shots).filePath("description.png"));
    // The file's picture does not.
    EXPECT_EQ(pixelsNear(painted(), Qt::blue), 0);
    for (const QByteArray &path : asked())
        EXPECT_TRUE(path == "/desc/red.png" || path == "/favicon.ico") << path.toStdString();
}

TEST_F(DescriptionView, TheProgramsOwnResourcesAreNotReachable)
{
    // A picture built into the program's libraries; were it read, the page
    // would turn green.
    const QString resource = QStringLiteral(":/qt-project.org/styles/commonstyle/images/standardbutton-apply-32.png");
    ASSERT_TRUE(QFile::exists(resource));
    view->loadHTMLString(QStringLiteral("<body style='margin:0;background:white'>"
                                        "<img src='qrc%1' onload=\"document.body.style.background='#00ff00'\">"
                                        "<img src='red.png' width='48' height='48'></body>")
                             .arg(resource),
                         QUrl(server.url("/")));
    ASSERT_TRUE(loads->waitForNext());
    ASSERT_TRUE(waitFor([&] { return pixelsNear(painted(), Qt::red) > 1000; }));
    // What the page may still do once its pictures are in.
    waitFor([] { return false; }, 500);
    EXPECT_EQ(pixelsNear(painted(), QColor("#00ff00")), 0);
}

TEST_F(DescriptionView, LocalBaseAddressesOpenNoFiles)
{
    // A description whose base is a folder of local files finds nothing in
    // it: its relative picture is not read.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile out(QDir(dir.path()).filePath("blue.png"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(png(Qt::blue));
    out.close();

    view->loadHTMLString(QStringLiteral("<body style='margin:0;background:white'>"
                                        "<img src='blue.png' width='48' height='48'>"
                                        "<img src='%1' width='48' height='48'></body>")
                             .arg(server.url("/red.png")),
                         QUrl::fromLocalFile(dir.path() + "/"));
    ASSERT_TRUE(loads->waitForNext());
    ASSERT_TRUE(waitFor([&] { return pixelsNear(painted(), Qt::red) > 1000; }));
    EXPECT_EQ(pixelsNear(painted(), Qt::blue), 0);
}

TEST_F(DescriptionView, ANewViewLeavesNothingOfWhatTheScreenShowedBefore)
{
    // A page with a background of its own and a picture, in a view made for
    // it: at every repaint from the load on, until the picture shows, the
    // window covers all of what the screen held before (magenta, which no
    // page here shows), also while the engine has not drawn the page yet.
    view->loadHTMLString(QStringLiteral("<body style='margin:0;background:white'>"
                                        "<img src='red.png' width='48' height='48'></body>"),
                         QUrl(server.url("/desc/")));
    int repaints = 0;
    int leftMost = 0;
    auto look = [&] {
        const QImage image = repaintedOver(window.get(), Qt::magenta);
        ++repaints;
        leftMost = qMax(leftMost, pixelsOf(image, Qt::magenta));
        return image;
    };
    ASSERT_TRUE(waitFor(
        [&] {
            look();
            return loads->count() > 0;
        },
        tide::test::kPageLoadWaitMs));
    ASSERT_TRUE(waitFor([&] { return pixelsNear(look(), Qt::red) > 1000; }));
    EXPECT_EQ(leftMost, 0) << "at most, in " << repaints << " repaints";
}

TEST_F(DescriptionView, WithoutTheWebPluginTheUserIsToldAndNothingIsFetched)
{
    QTemporaryDir empty;
    tide::Plugins::setSearchPaths({empty.path()});
    struct Restore
    {
        ~Restore()
        {
            while (tide::AlertView *alert = tide::AlertView::current())
                alert->dismiss();
            tide::Plugins::setSearchPaths({});
        }
    } restore;
    tide::setKeyWindow(window.get());

    auto *bare = new PackageNoteView(window.get());
    tide::setFrame(bare, QRectF(0, 0, 320, 300));
    bare->show();
    bare->loadHTMLString(QStringLiteral("<body><img src='red.png' width='48' height='48'></body>"),
                         QUrl(server.url("/desc/")));
    tide::AlertView *alert = tide::AlertView::current();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), QStringLiteral("未安装网页组件，无法打开网页"));
    EXPECT_EQ(bare->html(), QStringLiteral("<body><img src='red.png' width='48' height='48'></body>"));
    EXPECT_FALSE(bare->isLoading()) << "nothing is on its way";
    waitFor([] { return false; }, 300);
    EXPECT_TRUE(asked().isEmpty());
}

// As on the phone: no scroll bar beside a long description, and a finger
// (the mouse, pressed) dragged up the text scrolls it.
TEST_F(DescriptionView, ALongTextShowsNoScrollBarAndScrollsByDragging)
{
    // Red for the first 300 pixels of the text, blue below.
    view->loadHTMLString(QStringLiteral("<body style='margin:0'>"
                                        "<div style='height:300px;background:#ff0000'></div>"
                                        "<div style='height:2000px;background:#0000ff'></div></body>"),
                         QUrl(server.url("/desc/")));
    ASSERT_TRUE(loads->waitForNext());
    ASSERT_TRUE(waitFor([&] { return pixelsNear(painted(), Qt::red) > 1000; }));
    const QImage before = painted();
    const qreal scale = before.devicePixelRatio();
    auto colourAt = [&](const QImage &image, qreal x, qreal y) {
        return image.pixelColor(int(x * scale), int(y * scale));
    };
    auto near = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) <= 24;
    };
    // Red to the window's right edge, where a desktop scroll bar would stand.
    for (const qreal y : {10.0, 150.0, 290.0}) {
        for (const qreal x : {300.0, 310.0, 319.0})
            EXPECT_TRUE(near(colourAt(before, x, y), Qt::red))
                << x << "," << y << " is " << colourAt(before, x, y).name().toStdString();
    }

    // Dragged up by 200: the blue comes up to where the red was.
    tide::ScenarioRunner::dragAcross(window.get(), QPointF(160, 260), QPointF(160, 60));
    ASSERT_TRUE(waitFor([&] { return near(colourAt(painted(), 160, 250), Qt::blue); }))
        << colourAt(painted(), 160, 250).name().toStdString();
    EXPECT_TRUE(near(colourAt(painted(), 160, 50), Qt::red)) << "by the length of the drag, no more";
    EXPECT_TRUE(near(colourAt(painted(), 319, 250), Qt::blue)) << "still no scroll bar";
}
