/*
 * These tests load pictures into views through `setImageWithURL` and `setBackgroundImageWithURL`,
 * served by a small HTTP server on 127.0.0.1. They check that the placeholder shows at once and
 * the picture replaces it after loading. A repeated address is served from memory without a
 * request, and failing addresses keep the placeholder. A reply for a deleted view is dropped while
 * other views asking for the same address still get it, and only the newest address asked for a
 * view decides what it shows. Server and loader both work through the Qt event loop, so every wait
 * pumps events with `waitUntil`.
 */
#include "KitTestSupport.h"
#include "TestSupport.h"

#include "platform/ImageLoader.h"
#include "platform/ImageView.h"

#include <QEventLoop>
#include <QCoreApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace tide;

namespace {
// A picture server on 127.0.0.1: "/ok-*" answers at once with a picture,
// "/slow-*" holds its answer until release(), "/missing-*" answers 404 and
// "/broken-*" sends bytes that are no picture.
class PictureServer : public QObject
{
public:
    // The 8×4 red PNG is encoded once and sent as the body of every successful reply.
    PictureServer()
    {
        QImage image(8, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One `newConnection` signal can stand for several connections, so all pending ones
            // are taken.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { request(socket); });
        });
        // Port 0 lets the system choose a free port, which `url()` then reads back.
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    // A request is counted only once its headers are complete; an unseen path gives 0.
    int hits(const QString &path) const { return m_hits.value(path); }
    void release()
    {
        // `QPointer` becomes null if a held socket was destroyed, so those are skipped; clearing
        // the list means a second `release` sends nothing.
        for (const auto &socket : std::as_const(m_held)) {
            if (socket)
                answer(socket, "200 OK", m_png);
        }
        m_held.clear();
    }

private:
    void request(QTcpSocket *socket)
    {
        // Request bytes can arrive in pieces, so they are collected until the blank line that ends
        // the headers.
        m_pending[socket] += socket->readAll();
        if (!m_pending[socket].contains("\r\n\r\n"))
            return;
        // The path is the second space-separated token of the request line: "GET /ok-1.png
        // HTTP/1.1" gives "/ok-1.png".
        const QString path = QString::fromLatin1(m_pending[socket].split(' ').value(1));
        m_hits[path] += 1;
        if (path.startsWith("/slow"))
            m_held << socket;
        else if (path.startsWith("/missing"))
            answer(socket, "404 Not Found", "no");
        else if (path.startsWith("/broken"))
            answer(socket, "200 OK", "this is not a picture");
        else
            answer(socket, "200 OK", m_png);
    }
    static void answer(QTcpSocket *socket, const QByteArray &status, const QByteArray &body)
    {
        // Every reply, the 404 and the non-picture included, is labelled image/png and closes the
        // connection after its body.
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: image/png\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_png;
    QHash<QString, int> m_hits;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QList<QPointer<QTcpSocket>> m_held;
};

// Runs the event loop until the condition holds (false after ten seconds).
bool waitUntil(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 10000)
            return false;
        // Each pass handles events for at most 20 ms before the condition and the ten-second limit
        // are checked again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The blue placeholder differs from the red picture, so reading one pixel with `colourOf` tells
// them apart.
QPixmap placeholder()
{
    QPixmap p(4, 4);
    p.fill(Qt::blue);
    return p;
}

QRgb colourOf(const QPixmap &p)
{
    return p.toImage().pixel(0, 0);
}
} // namespace

TEST(ImageLoader, PlaceholderFirstThenThePictureThenTheCache)
{
    ImageLoader::shared().clearCache();
    PictureServer server;
    ImageView view;
    bool finished = false;
    setImageWithURL(&view, server.url("/ok-1.png"), placeholder(), [&](const QPixmap &, bool ok) {
        EXPECT_TRUE(ok);
        finished = true;
    });
    // The placeholder is in place before any reply has come.
    EXPECT_EQ(colourOf(view.image()), qRgb(0, 0, 255));
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(colourOf(view.image()), qRgb(255, 0, 0));
    EXPECT_EQ(view.image().size(), QSize(8, 4));

    // The second view gets it from memory, at once, without a request.
    ImageView again;
    setImageWithURL(&again, server.url("/ok-1.png"), placeholder());
    EXPECT_EQ(colourOf(again.image()), qRgb(255, 0, 0));
    // A single hit shows that the second view was served from the cache.
    EXPECT_EQ(server.hits("/ok-1.png"), 1);
}

TEST(ImageLoader, FailedAddressesKeepThePlaceholder)
{
    PictureServer server;
    // Some addresses are not HTTP at all; each must still finish with ok false.
    for (const QString &address : {server.url("/missing-1.png"), server.url("/broken-1.png"), QString("(null)"),
                                   QString(""), QString("file:///etc/passwd")}) {
        ImageView view;
        bool finished = false;
        bool success = true;
        setImageWithURL(&view, address, placeholder(), [&](const QPixmap &, bool ok) {
            finished = true;
            success = ok;
        });
        ASSERT_TRUE(waitUntil([&] { return finished; })) << address.toStdString();
        EXPECT_FALSE(success) << address.toStdString();
        EXPECT_EQ(colourOf(view.image()), qRgb(0, 0, 255)) << address.toStdString();
    }
}

TEST(ImageLoader, SlowReplyForADeadViewIsDropped)
{
    ImageLoader::shared().clearCache();
    PictureServer server;
    auto *doomed = new ImageView;
    int calls = 0;
    setImageWithURL(doomed, server.url("/slow-1.png"), placeholder(), [&](const QPixmap &, bool) { ++calls; });
    // Two more views ask for the same slow picture; one request serves all.
    ImageView waiting;
    bool waitingDone = false;
    setImageWithURL(&waiting, server.url("/slow-1.png"), placeholder(),
                    [&](const QPixmap &, bool ok) { waitingDone = ok; });
    // Exactly one hit means the second view's request joined the first.
    ASSERT_TRUE(waitUntil([&] { return server.hits("/slow-1.png") == 1; }));
    delete doomed; // the screen closes while the picture is on its way
    server.release();
    ASSERT_TRUE(waitUntil([&] { return ImageLoader::shared().pendingCount() == 0; }));
    // The deleted view's completion was never called.
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(waitingDone);
    EXPECT_EQ(colourOf(waiting.image()), qRgb(255, 0, 0));
    EXPECT_EQ(server.hits("/slow-1.png"), 1);
}

TEST(ImageLoader, OnlyTheLastAddressAskedForAViewShows)
{
    ImageLoader::shared().clearCache();
    PictureServer server;
    Button button;
    setBackgroundImageWithURL(&button, server.url("/slow-2.png"), Button::Normal, placeholder());
    ASSERT_TRUE(waitUntil([&] { return server.hits("/slow-2.png") == 1; }));
    bool newer = false;
    setBackgroundImageWithURL(&button, server.url("/missing-2.png"), Button::Normal, placeholder(),
                              [&](const QPixmap &, bool) { newer = true; });
    ASSERT_TRUE(waitUntil([&] { return newer; }));
    server.release(); // the older, slower picture arrives last
    ASSERT_TRUE(waitUntil([&] { return ImageLoader::shared().pendingCount() == 0; }));
    // Blue means the older red picture, arriving last, did not replace the newer address's
    // placeholder.
    EXPECT_EQ(colourOf(button.backgroundImage()), qRgb(0, 0, 255));
}
