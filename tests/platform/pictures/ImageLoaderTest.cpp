#include "KitTestSupport.h"
#include "MainThreadProbe.h"
#include "PictureFaults.h"
#include "PngChunks.h"
#include "TestSupport.h"

#include "platform/disk/DataFolderLock.h"
#include "platform/disk/Sandbox.h"
#include "platform/net/HttpClient.h"
#include "platform/pictures/ImageLoader.h"
#include "platform/pictures/RemoteImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImageWriter>
#include <QSemaphore>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <malloc.h>
#include <mutex>
#include <netinet/in.h>
#include <new>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tide;

namespace {
// A picture server on 127.0.0.1: "/ok-*" answers at once with a picture,
// "/slow-*" holds its answer until release(), "/missing-*" answers 404,
// "/broken-*" sends bytes that are no picture, "/moved-*" redirects to the
// same name under "/ok-" by a relative address, "/gone-*" to the same name
// under "/moved-" by an absolute one, and "/loop" redirects to itself.
class PictureServer : public QObject
{
public:
    PictureServer()
    {
        QImage image(8, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { request(socket); });
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    int hits(const QString &path) const { return m_hits.value(path); }
    // Answers the path with these bytes, of that content type.
    void serve(const QString &path, const QByteArray &body, const QByteArray &contentType)
    {
        m_served[path] = {body, contentType};
    }
    void release()
    {
        for (const auto &socket : std::as_const(m_held)) {
            if (socket)
                answer(socket, "200 OK", m_png);
        }
        m_held.clear();
    }

private:
    void request(QTcpSocket *socket)
    {
        m_pending[socket] += socket->readAll();
        if (!m_pending[socket].contains("\r\n\r\n"))
            return;
        const QString path = QString::fromLatin1(m_pending[socket].split(' ').value(1));
        m_hits[path] += 1;
        if (const auto served = m_served.constFind(path); served != m_served.constEnd())
            answer(socket, "200 OK", served->first, {}, served->second);
        else if (path.startsWith("/slow"))
            m_held << socket;
        else if (path.startsWith("/missing"))
            answer(socket, "404 Not Found", "no");
        else if (path.startsWith("/broken"))
            answer(socket, "200 OK", "this is not a picture");
        else if (path.startsWith("/moved-"))
            answer(socket, "302 Found", {}, "Location: ok-" + path.mid(7).toLatin1() + "\r\n");
        else if (path.startsWith("/gone-"))
            answer(socket, "301 Moved Permanently", {}, "Location: " + url("/moved-" + path.mid(6)).toLatin1() + "\r\n");
        else if (path == "/loop")
            answer(socket, "307 Temporary Redirect", {}, "Location: /loop\r\n");
        else
            answer(socket, "200 OK", m_png);
    }
    static void answer(QTcpSocket *socket, const QByteArray &status, const QByteArray &body,
                       const QByteArray &headers = {}, const QByteArray &contentType = "image/png")
    {
        socket->write("HTTP/1.1 " + status + "\r\n" + headers + "Content-Type: " + contentType + "\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_png;
    QHash<QString, int> m_hits;
    QHash<QString, std::pair<QByteArray, QByteArray>> m_served;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QList<QPointer<QTcpSocket>> m_held;
};

// Runs the event loop until the condition holds (false after ten seconds,
// or the time given, scaled as every bound of the tests), sleeping while
// there is nothing to do.
bool waitUntil(const std::function<bool()> &condition, int patienceMs = 10000)
{
    return test::waitFor(condition, test::scaledMs(patienceMs));
}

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
    EXPECT_EQ(colourOf(view.image()), qRgb(0, 0, 255));
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(colourOf(view.image()), qRgb(255, 0, 0));
    EXPECT_EQ(view.image().size(), QSize(8, 4));

    // The second view gets it from memory, at once, without a request.
    ImageView again;
    setImageWithURL(&again, server.url("/ok-1.png"), placeholder());
    EXPECT_EQ(colourOf(again.image()), qRgb(255, 0, 0));
    EXPECT_EQ(server.hits("/ok-1.png"), 1);
}

TEST(ImageLoader, FailedAddressesKeepThePlaceholder)
{
    PictureServer server;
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
    ASSERT_TRUE(waitUntil([&] { return server.hits("/slow-1.png") == 1; }));
    delete doomed; // the screen closes while the picture is on its way
    server.release();
    ASSERT_TRUE(waitUntil([&] { return ImageLoader::shared().pendingCount() == 0; }));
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
    EXPECT_EQ(colourOf(button.backgroundImage()), qRgb(0, 0, 255));
}

TEST(ImageLoader, RedirectsAreFollowedUpToFiveHops)
{
    ImageLoader::shared().clearCache();
    PictureServer server;
    const struct
    {
        const char *path;
        bool loads;
        QStringList hits; // what the server was asked for, in any order
    } cases[] = {
        {"/moved-a.png", true, {"/moved-a.png", "/ok-a.png"}},                   // relative
        {"/gone-b.png", true, {"/gone-b.png", "/moved-b.png", "/ok-b.png"}},     // absolute, then relative
        {"/loop", false, {"/loop", "/loop", "/loop", "/loop", "/loop", "/loop"}}, // the first ask and five hops
    };
    for (const auto &c : cases) {
        ImageView view;
        bool finished = false;
        bool success = !c.loads;
        setImageWithURL(&view, server.url(c.path), placeholder(), [&](const QPixmap &, bool ok) {
            finished = true;
            success = ok;
        });
        ASSERT_TRUE(waitUntil([&] { return finished; })) << c.path;
        EXPECT_EQ(success, c.loads) << c.path;
        EXPECT_EQ(colourOf(view.image()), c.loads ? qRgb(255, 0, 0) : qRgb(0, 0, 255)) << c.path;
        for (const QString &hit : c.hits)
            EXPECT_EQ(server.hits(hit), c.hits.count(hit)) << c.path << " asked for " << hit.toStdString();
    }
    // The picture is kept under the address asked for.
    EXPECT_FALSE(ImageLoader::shared().cachedImage(server.url("/gone-b.png")).isNull());
}

namespace {
// Stands in for the network: answers each address from a table of replies
// (anything else fails as a refused connection) and notes what was asked.
class CannedSite
{
public:
    explicit CannedSite(QHash<QString, HttpResponse> replies)
        : m_replies(std::move(replies))
    {
        HttpClient::setTransport([this](const HttpRequest &request, HttpClient::ResponseBlock done,
                                        HttpClient::FailureBlock failed) -> HttpExchange * {
            asked << request.method + ' ' + request.url.toEncoded();
            auto *exchange = new Exchange;
            const auto known = m_replies.find(request.url.toString());
            const std::optional<HttpResponse> reply =
                known == m_replies.end() ? std::nullopt : std::optional<HttpResponse>(*known);
            QMetaObject::invokeMethod(
                exchange,
                [exchange, reply, done, failed] {
                    exchange->deleteLater();
                    if (reply)
                        done(*reply);
                    else
                        failed(HttpError{HttpError::Kind::ConnectionRefused, QStringLiteral("refused")});
                },
                Qt::QueuedConnection);
            return exchange;
        });
    }
    ~CannedSite() { HttpClient::setTransport({}); }

    static HttpResponse redirect(int status, const QByteArray &location)
    {
        HttpResponse reply;
        reply.status = status;
        reply.headers = {{"Location", location}};
        return reply;
    }
    static HttpResponse picture()
    {
        QImage image(2, 2, QImage::Format_ARGB32);
        image.fill(Qt::green);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        HttpResponse reply;
        reply.status = 200;
        reply.body = buffer.data();
        return reply;
    }

    QByteArrayList asked;

private:
    struct Exchange : HttpExchange
    {
        void abort() override { deleteLater(); }
    };
    QHash<QString, HttpResponse> m_replies;
};
} // namespace

TEST(ImageLoader, ARedirectLeadsOnlyToHttpOrHttpsAndNeverDownFromHttps)
{
    ImageLoader::shared().clearCache();
    HttpResponse missing;
    missing.status = 404;
    CannedSite site({
        {"https://pics.test/down.png", CannedSite::redirect(302, "http://pics.test/a.png")},
        {"https://pics.test/up.png", CannedSite::redirect(308, "https://cdn.test/a.png")},
        {"http://pics.test/secure.png", CannedSite::redirect(303, "https://cdn.test/a.png")},
        {"https://pics.test/file.png", CannedSite::redirect(301, "file:///etc/passwd")},
        {"https://pics.test/nowhere.png", CannedSite::redirect(302, "")},
        {"https://pics.test/to-missing.png", CannedSite::redirect(302, "/missing.png")},
        {"https://pics.test/missing.png", missing},
        {"http://pics.test/a.png", CannedSite::picture()},
        {"https://cdn.test/a.png", CannedSite::picture()},
    });
    const struct
    {
        const char *address;
        bool loads;
        QByteArrayList asked;
    } cases[] = {
        {"https://pics.test/down.png", false, {"GET https://pics.test/down.png"}},
        {"https://pics.test/up.png", true, {"GET https://pics.test/up.png", "GET https://cdn.test/a.png"}},
        {"http://pics.test/secure.png", true, {"GET http://pics.test/secure.png", "GET https://cdn.test/a.png"}},
        {"https://pics.test/file.png", false, {"GET https://pics.test/file.png"}},
        {"https://pics.test/nowhere.png", false, {"GET https://pics.test/nowhere.png"}},
        {"https://pics.test/to-missing.png", false,
         {"GET https://pics.test/to-missing.png", "GET https://pics.test/missing.png"}},
    };
    for (const auto &c : cases) {
        site.asked.clear();
        std::optional<bool> loaded;
        ImageLoader::shared().load(c.address, nullptr, [&](const QPixmap &image, bool ok) {
            loaded = ok;
            EXPECT_EQ(image.isNull(), !ok);
        });
        ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); })) << c.address;
        EXPECT_EQ(*loaded, c.loads) << c.address;
        EXPECT_EQ(site.asked, c.asked) << c.address;
    }
}

namespace {

using test::pngChunk;

// A grey PNG of that size whose image data holds `rows` rows of that grey
// (all of them when rows is -1): a small file however large the picture.
QByteArray greyPng(quint32 width, quint32 height, qint64 rows = -1, quint8 level = 0x80)
{
    QByteArray header;
    for (const quint32 value : {width, height})
        for (const int shift : {24, 16, 8, 0})
            header += char(value >> shift);
    header += QByteArray::fromHex("0800000000"); // 8 bits, grey, no interlace
    QByteArray row(qsizetype(width) + 1, char(level));
    row[0] = 0; // no filter
    const QByteArray raw = row.repeated(rows < 0 ? qsizetype(height) : qsizetype(rows));
    const QByteArray stream = qCompress(raw, 9).mid(4); // zlib without Qt's length
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", stream)
        + pngChunk("IEND", {});
}

QByteArray encoded(const char *format)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

// A red picture of one pixel.
const QByteArray kGif = QByteArray::fromHex("47494638396101000100800000ff0000000000"
                                            "2c00000000010001000002024401003b");

std::optional<bool> loadOnce(const QString &address)
{
    std::optional<bool> loaded;
    ImageLoader::shared().load(address, nullptr, [&](const QPixmap &, bool ok) { loaded = ok; });
    waitUntil([&] { return loaded.has_value(); });
    return loaded;
}

} // namespace

TEST(ImageLoader, OnlyPngJpegAndGifArePicturesWhateverTheAddressOrTypeSay)
{
    ImageLoader::shared().clearCache();
    PictureServer server;
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">)"
                           R"(<rect width="4" height="4" fill="red"/></svg>)";
    const struct
    {
        const char *path;
        QByteArray body;
        QByteArray type;
        bool loads;
    } cases[] = {
        {"/png.svg", encoded("PNG"), "image/svg+xml", true},
        {"/jpeg.png", encoded("JPEG"), "image/png", true},
        {"/gif.bin", kGif, "application/octet-stream", true},
        {"/svg.png", svg, "image/png", false},
        {"/svg.svg", svg, "image/svg+xml", false},
        {"/bmp.png", encoded("BMP"), "image/png", false},
        {"/text.gif", "GIF", "image/gif", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_FALSE(c.body.isEmpty());
        server.serve(c.path, c.body, c.type);
        EXPECT_EQ(loadOnce(server.url(c.path)), std::optional<bool>(c.loads));
    }
}

TEST(ImageLoader, AnSvgNamingALocalFileOpensNothing)
{
    ImageLoader::shared().clearCache();
    QTemporaryDir folder;
    const QByteArray fifo = QFile::encodeName(folder.filePath("fifo"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // Whoever opens the pipe to read is met by this writer, which then
    // hangs up at once (so a reader is never stuck), and is counted.
    std::atomic<int> readers{0};
    std::atomic<bool> stopping{false};
    std::thread writer([&] {
        while (!stopping) {
            const int fd = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) {
                ++readers;
                ::close(fd);
            }
        }
    });
    const auto stop = qScopeGuard([&] {
        stopping = true;
        const int fd = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        writer.join();
        ::close(fd);
    });

    PictureServer server;
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                           R"(width="8" height="8"><image width="8" height="8" href=")"
        + fifo + R"(" xlink:href=")" + fifo + R"("/></svg>)";
    server.serve("/banner.png", svg, "image/png");
    server.serve("/banner.svg", svg, "image/svg+xml");
    for (const char *path : {"/banner.png", "/banner.svg"}) {
        SCOPED_TRACE(path);
        ImageView view;
        std::optional<bool> loaded;
        setImageWithURL(&view, server.url(path), placeholder(), [&](const QPixmap &, bool ok) { loaded = ok; });
        ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }));
        EXPECT_FALSE(*loaded);
        EXPECT_EQ(colourOf(view.image()), qRgb(0, 0, 255));
        EXPECT_EQ(readers, 0) << "the picture opened the local pipe";
    }
}

TEST(ImageLoader, APictureTooLargeToHoldIsRefusedBeforeItIsDecoded)
{
    ImageLoader::shared().clearCache();
    PictureServer server;
    // Small files (their image data cut short) that say they are pictures of
    // 10^10 and of 36 million pixels.
    server.serve("/bomb.png", greyPng(100000, 100000, 4), "image/png");
    server.serve("/large.png", greyPng(6000, 6000, 4), "image/png");
    for (const char *path : {"/bomb.png", "/large.png"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(loadOnce(server.url(path)), std::optional<bool>(false));
    }
}

TEST(ImageLoader, ALargePictureDecodesAsideAndStaysForThePageShowingIt)
{
    ImageLoader::shared().clearCache();
    PictureServer server;
    const QByteArray large = greyPng(4000, 4000);
    ASSERT_LT(large.size(), 100 * 1024);
    server.serve("/large.png", large, "image/png");

    // The decoding is held until the test lets it go.
    QSemaphore entered, proceed;
    std::atomic<bool> onMainThread{false};
    ImageLoader::setAsideDecodeHookForTests([&](const QString &, const std::atomic<bool> &) {
        onMainThread = QThread::currentThread() == qApp->thread();
        entered.release();
        proceed.acquire();
    });
    const auto unhook = qScopeGuard([&] {
        proceed.release(100);
        ImageLoader::setAsideDecodeHookForTests({});
        waitUntil([] { return ImageLoader::shared().pendingCount() == 0; });
    });

    auto *page = new QWidget;
    auto *view = new ImageView(page);
    view->resize(100, 30);
    bool finished = false;
    setImageWithURL(view, server.url("/large.png"), placeholder(), [&](const QPixmap &, bool) { finished = true; });
    ASSERT_TRUE(waitUntil([&] { return entered.available() > 0; }));
    EXPECT_FALSE(onMainThread);
    // Meanwhile the main thread goes on: a timer fires, the placeholder shows.
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    ASSERT_TRUE(waitUntil([&] { return fired; }));
    EXPECT_FALSE(finished);
    EXPECT_EQ(colourOf(view->image()), qRgb(0, 0, 255));
    proceed.release();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    // Decoded at the size the view shows it at (100 x 30 points, covered by
    // a square of 100 points), laid out as the whole picture.
    const auto devicePixels = [&](int points) { return int(std::ceil(points * view->devicePixelRatioF())); };
    EXPECT_EQ(view->image().deviceIndependentSize().toSize(), QSize(4000, 4000));
    EXPECT_EQ(view->image().size(), QSize(devicePixels(100), devicePixels(100)));
    EXPECT_EQ(colourOf(view->image()), qRgb(0x80, 0x80, 0x80));

    // It is kept while the page lives: shown again there, and on another
    // view of the page, it is not fetched again.
    auto *other = new ImageView(page);
    setImageWithURL(view, server.url("/large.png"), placeholder());
    setImageWithURL(other, server.url("/large.png"), placeholder());
    EXPECT_EQ(other->image().deviceIndependentSize().toSize(), QSize(4000, 4000));
    EXPECT_EQ(server.hits("/large.png"), 1);

    // A view that grows has it decoded again, larger, once painted: still
    // from the file kept.
    proceed.release();
    page->resize(400, 400);
    page->show();
    other->resize(300, 200);
    other->repaint();
    ASSERT_TRUE(waitUntil([&] { return other->image().size() == QSize(devicePixels(300), devicePixels(300)); }));
    EXPECT_EQ(other->image().deviceIndependentSize().toSize(), QSize(4000, 4000));
    EXPECT_EQ(server.hits("/large.png"), 1);
    delete page;
}

namespace {

// A socket listening on 127.0.0.1 on a free port, which it puts in *port
// (-1, a failure added, when there is none).
int listenOnLoopback(int backlog, int flags, quint16 *port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(listener, backlog) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        ADD_FAILURE() << "no loopback server";
    *port = ntohs(address.sin_port);
    return listener;
}

// A picture server on 127.0.0.1 on a thread of its own, for the tests that
// watch the main thread: that thread then does none of the serving. It
// answers "GET /path" with the bytes served there (404 for anything else)
// and closes the connection.
class ServerThread
{
public:
    ServerThread()
    {
        m_listener = listenOnLoopback(64, 0, &m_port);
        m_thread = std::thread([this] { run(); });
    }
    ~ServerThread()
    {
        m_stopping = true;
        m_thread.join();
        ::close(m_listener);
    }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    void serve(const QString &path, const QByteArray &body)
    {
        const std::lock_guard locked(m_lock);
        m_served[path.toLatin1()] = body;
    }
    int hits(const QString &path)
    {
        const std::lock_guard locked(m_lock);
        return m_hits[path.toLatin1()];
    }

private:
    void run()
    {
        while (!m_stopping) {
            pollfd waiting{m_listener, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0)
                continue;
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            answer(fd);
            ::close(fd);
        }
    }
    void answer(int fd)
    {
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            request.append(buffer, got);
        }
        const QByteArray path = request.split(' ').value(1);
        QByteArray body;
        bool found = false;
        {
            const std::lock_guard locked(m_lock);
            m_hits[path] += 1;
            found = m_served.contains(path);
            body = m_served.value(path);
        }
        const QByteArray head = (found ? QByteArray("HTTP/1.1 200 OK\r\n") : QByteArray("HTTP/1.1 404 Not Found\r\n"))
            + "Content-Type: image/png\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\nConnection: close\r\n\r\n";
        for (const QByteArray *part : std::initializer_list<const QByteArray *>{&head, &body}) {
            for (qsizetype sent = 0; sent < part->size();) {
                const ssize_t count = ::send(fd, part->constData() + sent, size_t(part->size() - sent), MSG_NOSIGNAL);
                if (count <= 0)
                    return;
                sent += count;
            }
        }
    }

    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    std::mutex m_lock;
    QHash<QByteArray, QByteArray> m_served;
    QHash<QByteArray, int> m_hits;
};

// A 16 x 16 PNG carrying that many compressed text chunks of that zlib
// stream before its image data.
QByteArray textPng(const QByteArray &stream, int chunks)
{
    QByteArray header;
    for (const quint32 value : {16u, 16u})
        for (const int shift : {24, 16, 8, 0})
            header += char(value >> shift);
    header += QByteArray::fromHex("0802000000"); // 8 bits, RGB
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header);
    for (int i = 0; i < chunks; ++i)
        png += pngChunk("zTXt", "k" + QByteArray::number(i) + QByteArray(2, '\0') + stream);
    QByteArray row(49, char(0x80));
    row[0] = 0;
    return png + pngChunk("IDAT", qCompress(row.repeated(16), 9).mid(4)) + pngChunk("IEND", {});
}

// A small JPEG with that many comment segments of 64 KB after its start.
QByteArray commentedJpeg(int segments)
{
    const QByteArray jpeg = encoded("JPEG");
    const QByteArray comment = QByteArray::fromHex("fffeffff") + QByteArray(0xffff - 2, 'c');
    return jpeg.left(2) + comment.repeated(segments) + jpeg.mid(2);
}

// The one-pixel GIF with that many comment extensions of 255 bytes before
// its frame.
QByteArray commentedGif(int comments)
{
    const QByteArray comment = QByteArray::fromHex("21fe") + char(0xff) + QByteArray(255, 'c') + '\0';
    return kGif.left(19) + comment.repeated(comments) + kGif.mid(19);
}

// The one-pixel red GIF of that many frames, each with its graphic control.
QByteArray manyFrameGif(int frames)
{
    const QByteArray frame = QByteArray::fromHex("21f90400000000002c0000000001000100000202440100");
    return kGif.left(19) + frame.repeated(frames) + ';';
}

} // namespace

// What a picture carries besides its pixels is never read: a PNG whose text
// chunks would inflate to 158 MB (20 of them) or 790 MB (100), a JPEG of
// many comments and a GIF of many comment blocks show, their decoders
// never seeing the metadata, with the main thread free and the memory as it
// was.
TEST(ImageLoader, APictureWithLargeMetadataShowsWithoutItBeingRead)
{
    ImageLoader::shared().clearCache();
    ServerThread server;
    const QByteArray text = qCompress(QByteArray(7900000, 'a'), 9).mid(4);
    const struct
    {
        const char *path;
        QByteArray body;
    } cases[] = {
        {"/text-20.png", textPng(text, 20)},
        {"/text-100.png", textPng(text, 100)},
        {"/comments.jpg", commentedJpeg(40)},
        {"/comments.gif", commentedGif(300)},
    };
    std::atomic<int> decoded{0};
    ImageLoader::setAsideDecodeHookForTests([&](const QString &, const std::atomic<bool> &) { ++decoded; });
    const auto unhook = qScopeGuard([] { ImageLoader::setAsideDecodeHookForTests({}); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        server.serve(c.path, c.body);
        ImageView view;
        std::optional<bool> loaded;
        test::MainThreadProbe probe;
        setImageWithURL(&view, server.url(c.path), placeholder(), [&](const QPixmap &, bool ok) { loaded = ok; });
        ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }));
        probe.stop();
        probe.print(c.path);
        EXPECT_TRUE(*loaded);
        EXPECT_NE(colourOf(view.image()), qRgb(0, 0, 255));
        EXPECT_LT(probe.longestBusyMs(), test::MainThreadProbe::boundMs());
        if (test::MainThreadProbe::measuresMemory()) {
            EXPECT_LT(probe.peakGrowthBytes(), 20 << 20);
        }
    }
    EXPECT_EQ(decoded, int(std::size(cases)));
}

namespace {

// A picture with a square at its top left, on a ground of another colour,
// for telling which way up it shows.
QImage markedPicture(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 160, 60));
    for (int y = 0; y < size.height() / 4; ++y)
        for (int x = 0; x < size.width() / 4; ++x)
            image.setPixel(x, y, qRgb(220, 30, 30));
    return image;
}

} // namespace

// Ordinary pictures that the decoders' memory once refused show: an 8-bit
// interlaced PNG of 4000 x 4000 (its rows, at 4 bytes a pixel, fit the
// budget beside the picture), a camera's photo with 60 KB of Exif and 8 KB
// of XMP, and a portrait photo whose camera wrote it sideways with Exif's
// orientation 6 shows upright, taller than wide, its marked corner at the
// top left; so does the same photo with an editor's XMP segment before its
// Exif one.
TEST(ImageLoader, InterlacedPicturesAndCameraPhotosShowAsAPhoneShowsThem)
{
    ImageLoader::shared().clearCache();
    ServerThread server;
    server.serve("/interlaced.png", test::interlacedPng(markedPicture(QSize(4000, 4000)), false));
    server.serve("/camera.jpg", test::photoJpeg(markedPicture(QSize(640, 480)), {1, 60000, 8000, 0, 0}));
    const QImage portrait = markedPicture(QSize(300, 400));
    server.serve("/portrait.jpg", test::photoJpeg(test::asHeldFor(portrait, 6), {6, 0, 0, 0, 0}));
    server.serve("/portrait-xmp.jpg", test::photoJpeg(test::asHeldFor(portrait, 6), {6, 0, 8000, 0, 0, true}));
    QWidget window;
    window.resize(480, 400);
    const QStringList paths = {"/interlaced.png", "/camera.jpg", "/portrait.jpg", "/portrait-xmp.jpg"};
    QList<ImageView *> views;
    QList<std::optional<bool>> outcomes(paths.size());
    for (int i = 0; i < paths.size(); ++i) {
        auto *view = new ImageView(&window);
        view->setContentMode(ImageView::ScaleAspectFit);
        view->setGeometry(i * 120, 0, 120, 160);
        views.append(view);
    }
    window.show();
    for (int i = 0; i < paths.size(); ++i)
        setImageWithURL(views[i], server.url(paths[i]), placeholder(),
                        [&outcomes, i](const QPixmap &, bool ok) { outcomes[i] = ok; });
    ASSERT_TRUE(waitUntil(
        [&] { return std::all_of(outcomes.begin(), outcomes.end(), [](auto o) { return o.has_value(); }); }, 60000));
    for (int i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i].toStdString());
        EXPECT_EQ(outcomes[i], std::optional<bool>(true));
        const QImage shown = views[i]->image().toImage();
        ASSERT_FALSE(shown.isNull());
        // The marked corner at the top left, the ground at the bottom right.
        const QRgb corner = shown.pixel(shown.width() / 16, shown.height() / 16);
        const QRgb ground = shown.pixel(shown.width() * 15 / 16, shown.height() * 15 / 16);
        EXPECT_GT(qRed(corner), 180);
        EXPECT_LT(qGreen(corner), 80);
        EXPECT_GT(qGreen(ground), 120);
        EXPECT_LT(qRed(ground), 90);
    }
    EXPECT_EQ(views[0]->image().deviceIndependentSize().toSize(), QSize(4000, 4000));
    EXPECT_EQ(views[2]->image().deviceIndependentSize().toSize(), QSize(300, 400));
    EXPECT_EQ(views[3]->image().deviceIndependentSize().toSize(), QSize(300, 400));
}

// A GIF of 340,000 frames (7.8 MB, within the most a picture file may
// have) shows its first frame and a PNG of 4000 x 4000 shows, the main
// thread only receiving the decoded pictures: it is never held up at a
// stretch (see MainThreadProbe::boundMs).
TEST(ImageLoader, AManyFrameGifAndALargePngLeaveTheMainThreadFree)
{
    ImageLoader::shared().clearCache();
    ServerThread server;
    const struct
    {
        const char *path;
        QByteArray body;
        QSize size;
        QRgb colour;
    } cases[] = {
        {"/frames.gif", manyFrameGif(340000), QSize(1, 1), qRgb(255, 0, 0)},
        {"/large.png", greyPng(4000, 4000), QSize(4000, 4000), qRgb(0x80, 0x80, 0x80)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        server.serve(c.path, c.body);
        ImageView view;
        std::optional<bool> loaded;
        test::MainThreadProbe probe;
        setImageWithURL(&view, server.url(c.path), placeholder(), [&](const QPixmap &, bool ok) { loaded = ok; });
        ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }, 60000));
        probe.stop();
        probe.print(c.path);
        EXPECT_TRUE(*loaded);
        EXPECT_LT(probe.longestBusyMs(), test::MainThreadProbe::boundMs());
        EXPECT_EQ(view.image().deviceIndependentSize().toSize(), c.size);
        EXPECT_EQ(colourOf(view.image()), c.colour);
    }
}

// Twelve pictures of 4000 x 4000 (61 MiB each, decoded) in a scrolling
// list: the decoded pictures never take more than the budget, those out of
// sight go, and each shows again when scrolled back to, decoded again from
// the file kept (each fetched once).
TEST(ImageLoader, TwelveLargePicturesStayWithinTheBudgetAndEachShowsWhenScrolledBackTo)
{
    ImageLoader::shared().clearCache();
    ASSERT_EQ(ImageLoader::shared().budgetBytes(), 96 << 20);
    ServerThread server;
    const auto window = test::makeWindow();
    auto *list = new ScrollView(window.get());
    list->setGeometry(window->rect());
    const int page = window->height();
    list->setContentSize(QSizeF(window->width(), page * 12));
    QList<ImageView *> views;
    const auto level = [](int i) { return quint8(0x10 + 0x10 * i); };
    for (int i = 0; i < 12; ++i) {
        const QString path = QStringLiteral("/large-%1.png").arg(i);
        server.serve(path, greyPng(4000, 4000, -1, level(i)));
        auto *view = new ImageView(list->contentView());
        view->setGeometry(0, page * i, window->width(), page);
        view->show();
        views << view;
    }
    list->show();
    test::MainThreadProbe probe;
    for (int i = 0; i < 12; ++i)
        setImageWithURL(views[i], server.url(QStringLiteral("/large-%1.png").arg(i)), placeholder());

    qint64 most = 0;
    const auto shows = [&](int i) {
        most = std::max(most, ImageLoader::shared().decodedBytes());
        return views[i]->image().deviceIndependentSize().toSize() == QSize(4000, 4000);
    };
    QList<int> order;
    for (int i = 0; i < 12; ++i)
        order << i;
    for (int i = 10; i >= 0; --i)
        order << i;
    for (const int i : std::as_const(order)) {
        SCOPED_TRACE(i);
        list->setContentOffset(QPointF(0, page * i));
        ASSERT_TRUE(waitUntil([&] { return shows(i); }, 60000));
        EXPECT_EQ(colourOf(views[i]->image()), qRgb(level(i), level(i), level(i)));
    }
    probe.stop();
    probe.print("twelve 4000x4000 pictures");
    std::printf("most decoded at once: %.1f MB\n", double(most) / (1 << 20));
    EXPECT_LE(most, ImageLoader::shared().budgetBytes());
    if (test::MainThreadProbe::measuresMemory()) {
        EXPECT_LT(probe.peakGrowthBytes(), ImageLoader::shared().budgetBytes() + (48 << 20));
    }
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(server.hits(QStringLiteral("/large-%1.png").arg(i)), 1) << i;
}

// A picture larger than the whole budget fails: the placeholder stays.
TEST(ImageLoader, APictureLargerThanTheBudgetFails)
{
    ImageLoader::shared().clearCache();
    ImageLoader::shared().setBudgetBytes(8 << 20);
    const auto restore = qScopeGuard([] { ImageLoader::shared().setBudgetBytes(ImageLoader::kDefaultBudgetBytes); });
    PictureServer server;
    server.serve("/wide.png", greyPng(2000, 2000), "image/png");
    server.serve("/small.png", greyPng(1000, 1000), "image/png");
    // The one view shows its picture at its own size, centred: 16 MB.
    ImageView view, other;
    view.setContentMode(ImageView::Center);
    std::optional<bool> loaded, small;
    setImageWithURL(&view, server.url("/wide.png"), placeholder(), [&](const QPixmap &, bool ok) { loaded = ok; });
    setImageWithURL(&other, server.url("/small.png"), placeholder(), [&](const QPixmap &, bool ok) { small = ok; });
    ASSERT_TRUE(waitUntil([&] { return loaded.has_value() && small.has_value(); }));
    EXPECT_FALSE(*loaded);
    EXPECT_EQ(colourOf(view.image()), qRgb(0, 0, 255));
    EXPECT_TRUE(*small);
    EXPECT_EQ(other.image().deviceIndependentSize().toSize(), QSize(1000, 1000));
}

namespace {

// Where the quit test's two processes meet: the data folder and the time
// the quit began, named after the test's own process.
QString quitPlace(qint64 testProcess)
{
    return QDir::temp().filePath(QStringLiteral("tide-quit-%1").arg(testProcess));
}

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Starts a decode that never ends (as a picture that costs a decoder
// minutes would), on the data folder of the test, locked as the program
// locks it; then ends as the program does once its loop is over with a
// plugin loaded: the lock goes, then the application object, then the
// process, its static objects destroyed. Status 0 when that ends.
[[noreturn]] void quitWithADecodeUnderWay()
{
    test::endProcessAfter(120, "the quit to end"); // a quit that waits would never end
    const QString place = quitPlace(::getppid());
    QString why;
    if (!Sandbox::setUp(place + "/data", place + "/keychain", &why)
        || DataFolderLock::acquire(&why) != DataFolderLock::Result::Held)
        std::_Exit(3);
    static std::atomic<bool> entered{false};
    auto *server = new ServerThread; // left for the end of the process
    server->serve("/large.png", greyPng(4000, 4000));
    ImageLoader::setAsideDecodeHookForTests([](const QString &, const std::atomic<bool> &) {
        entered = true;
        while (true)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ImageLoader::shared().load(server->url("/large.png"), nullptr, [](const QPixmap &, bool) {});
    if (!waitUntil([] { return entered.load(); }, 60000))
        std::_Exit(4);
    QFile stamp(place + "/quit");
    if (!stamp.open(QIODevice::WriteOnly) || stamp.write(QByteArray::number(monotonicNs())) <= 0)
        std::_Exit(5);
    stamp.close();
    DataFolderLock::release();
    qApp->~QApplication();
    std::exit(0);
}

} // namespace

// A quit with a picture decoding ends without waiting for it, and a second
// start on the same data folder then finds it free.
TEST(ImageLoaderDeathTest, AQuitWithADecodeUnderWayEndsAtOnceAndASecondStartTakesTheFolder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString place = quitPlace(::getpid());
    const auto tidy = qScopeGuard([&] { QDir(place).removeRecursively(); });
    EXPECT_EXIT(quitWithADecodeUnderWay(), ::testing::ExitedWithCode(0), "");
    QFile stamp(place + "/quit");
    ASSERT_TRUE(stamp.open(QIODevice::ReadOnly));
    const double quitMs = double(monotonicNs() - stamp.readAll().toLongLong()) / 1e6;
    std::printf("the quit with a decode under way ended within %.0f ms\n", quitMs);
    EXPECT_LT(quitMs, 20000); // the decode never ends: any wait for it would never end either

    // The second start: its own sandbox there, and the lock.
    const test::TempSandbox restore;
    QString why;
    ASSERT_TRUE(Sandbox::setUp(place + "/data", place + "/keychain", &why)) << why.toStdString();
    EXPECT_EQ(DataFolderLock::acquire(&why), DataFolderLock::Result::Held) << why.toStdString();
    DataFolderLock::release();
}

namespace {

struct Served
{
    QString path;
    QByteArray body;
};

// Views in a window of their own, one row each of 120 x 50 points, each
// showing the picture of one path; the rows past the window's height are
// out of sight.
class PictureRows
{
public:
    PictureRows(ServerThread &server, const QList<Served> &pictures, int visibleRows = 12)
    {
        m_window.resize(320, 50 * visibleRows);
        for (int i = 0; i < pictures.size(); ++i) {
            auto *view = new ImageView(&m_window);
            view->setContentMode(ImageView::ScaleAspectFill);
            view->setGeometry(10, 50 * i, 120, 50);
            m_views << view;
            m_outcomes << std::optional<bool>();
            server.serve(pictures[i].path, pictures[i].body);
        }
        m_window.show();
        for (int i = 0; i < pictures.size(); ++i)
            setImageWithURL(m_views[i], server.url(pictures[i].path), placeholder(),
                            [this, i](const QPixmap &, bool ok) { m_outcomes[i] = ok; });
    }
    bool allDone() const
    {
        return std::all_of(m_outcomes.begin(), m_outcomes.end(), [](const auto &o) { return o.has_value(); });
    }
    std::optional<bool> outcome(int i) const { return m_outcomes[i]; }
    ImageView *view(int i) const { return m_views[i]; }
    bool shows(int i) const { return colourOf(m_views[i]->image()) != qRgb(0, 0, 255); }

private:
    QWidget m_window;
    QList<ImageView *> m_views;
    QList<std::optional<bool>> m_outcomes;
};

QList<Served> ordinaryPictures(int count)
{
    QList<Served> pictures;
    for (int i = 0; i < count; ++i) {
        const QImage image = test::paintedPicture(QSize(200 + i, 150));
        pictures.append({QStringLiteral("/ordinary-%1.%2").arg(i).arg(i % 2 ? "png" : "jpg"),
                         test::encodedAs(image, i % 2 ? "PNG" : "JPEG", i % 4 == 0)});
    }
    return pictures;
}

// The process's peak resident memory, in bytes.
qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

} // namespace

// Two pictures that would hold a decoder for minutes (a progressive JPEG
// whose last scan is repeated 20,000 times, a GIF of 6 MB of clear codes)
// among ordinary ones: every ordinary picture shows, the two bombs are
// refused, and the main thread stays free throughout.
TEST(ImageLoader, OrdinaryPicturesShowBesideTwoBombs)
{
    ImageLoader::shared().clearCache();
    ServerThread server;
    QList<Served> pictures = {
        {"/bomb.jpg", test::scanBombJpeg()},
        {"/bomb.gif", test::clearCodesGif(QSize(4000, 4000), 6 << 20)},
    };
    pictures += ordinaryPictures(10);
    QElapsedTimer clock;
    clock.start();
    test::MainThreadProbe probe;
    PictureRows rows(server, pictures);
    ASSERT_TRUE(waitUntil([&] { return rows.allDone(); }, 60000));
    probe.stop();
    std::printf("ten ordinary pictures beside two bombs: all done in %lld ms\n",
                static_cast<long long>(clock.elapsed()));
    probe.print("ordinary pictures beside two bombs");
    EXPECT_EQ(rows.outcome(0), std::optional<bool>(false));
    EXPECT_EQ(rows.outcome(1), std::optional<bool>(false));
    for (int i = 2; i < pictures.size(); ++i) {
        EXPECT_EQ(rows.outcome(i), std::optional<bool>(true)) << i;
        EXPECT_TRUE(rows.shows(i)) << i;
    }
    EXPECT_LT(probe.longestBusyMs(), test::MainThreadProbe::boundMs());
}

// Twelve pictures of 4000 x 4000 (61 MiB each at full size) in rows of
// 120 x 50 points on one screen: each is decoded at the size its row shows
// it at, and every row shows its picture.
TEST(ImageLoader, TwelveLargePicturesOnOneScreenAllShow)
{
    ImageLoader::shared().clearCache();
    ServerThread server;
    QList<Served> pictures;
    for (int i = 0; i < 12; ++i)
        pictures.append({QStringLiteral("/large-row-%1.png").arg(i), greyPng(4000, 4000, -1, quint8(0x10 * (i + 1)))});
    test::MainThreadProbe probe;
    PictureRows rows(server, pictures);
    ASSERT_TRUE(waitUntil([&] { return rows.allDone(); }, 120000));
    probe.stop();
    probe.print("twelve 4000x4000 pictures on one screen");
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows.outcome(i), std::optional<bool>(true));
        const QPixmap shown = rows.view(i)->image();
        EXPECT_EQ(shown.deviceIndependentSize().toSize(), QSize(4000, 4000));
        const qreal ratio = rows.view(i)->devicePixelRatioF();
        EXPECT_LE(shown.width(), std::ceil(120 * ratio));
        EXPECT_EQ(colourOf(shown), qRgb(0x10 * (i + 1), 0x10 * (i + 1), 0x10 * (i + 1)));
    }
    EXPECT_LT(ImageLoader::shared().decodedBytes(), 16 << 20);
}

namespace {

QList<Served> manyOf(const QString &name, int count, const QByteArray &body)
{
    QList<Served> pictures;
    for (int i = 0; i < count; ++i)
        pictures.append({name.arg(i), body});
    return pictures;
}

// The pictures of each case, made in the process that shows them.
const struct MemoryCase
{
    const char *name;
    std::function<QList<Served>()> pictures;
    int shown; // how many of them show
} kMemoryCases[] = {
    {"48 GIFs of 7.5 MB", [] { return manyOf(QStringLiteral("/large-%1.gif"), 48, test::largeGif(7500000)); }, 48},
    {"48 GIFs of 30 MB", [] { return manyOf(QStringLiteral("/huge-%1.gif"), 48, test::largeGif(30000000)); }, 0},
    {"twelve PNGs of 4000 x 4000", [] { return manyOf(QStringLiteral("/memory-%1.png"), 12, greyPng(4000, 4000)); },
     12},
    {"two bombs",
     [] {
         return QList<Served>{{"/m-bomb.jpg", test::scanBombJpeg()},
                              {"/m-bomb.gif", test::clearCodesGif(QSize(4000, 4000), 6 << 20)}};
     },
     0},
    {"a progressive CMYK JPEG of 4096 x 4096 and a progressive photo of 4096 x 4096",
     [] {
         return QList<Served>{{"/cmyk.jpg", test::cmykJpeg(QSize(4096, 4096), true)},
                              {"/photo.jpg", test::encodedAs(test::paintedPicture(QSize(4096, 4096)), "JPEG", true)}};
     },
     1},
    {"an animated PNG and a JPEG with a full Exif segment",
     [] {
         return QList<Served>{{"/animated.png", test::animatedPng(QSize(300, 200), 2000000)},
                              {"/exif.jpg", test::exifJpeg(65533)}};
     },
     2},
};

// Shows the case's pictures in rows on one screen, in a process of its own,
// and tells how far its memory grew meanwhile. Status 0 when every picture
// that should show shows and the growth is within the pictures' budgets.
[[noreturn]] void showInAFreshProcess(const MemoryCase &c)
{
    test::endProcessAfter(300, "every picture of the case to show or fail");
    const QList<Served> pictures = c.pictures();
    ServerThread server;
    test::MainThreadProbe probe;
    qint64 mostFiles = 0;
    int shown = 0;
    {
        PictureRows rows(server, pictures, 14);
        if (!waitUntil(
                [&] {
                    mostFiles = std::max(mostFiles, ImageLoader::shared().fileBytes());
                    return rows.allDone();
                },
                240000))
            std::_Exit(3);
        probe.stop();
        for (int i = 0; i < pictures.size(); ++i)
            shown += rows.outcome(i) == std::optional<bool>(true) && rows.shows(i);
    }
    probe.print(c.name);
    std::printf("  peak of the whole test process %.0f MB (the pictures' files served from it included), "
                "most bytes of files held %.1f MB, %d of %lld pictures shown\n",
                double(peakResidentBytes()) / 1e6, double(mostFiles) / 1e6, shown,
                static_cast<long long>(pictures.size()));
    std::fflush(stdout);
    // The bound the program keeps (README, ImageLoader.h): 250 MB in all,
    // its own memory (about 60 MB at most, as bench_startup measures its
    // peak) and the pictures'. This process, whose files the server holds
    // too, stays within it as well.
    constexpr qint64 kProgramBytes = 250 * 1000 * 1000, kProgramOwnBytes = 60 * 1000 * 1000;
    const bool within =
        (!test::MainThreadProbe::measuresMemory()
         || (probe.peakGrowthBytes() + kProgramOwnBytes < kProgramBytes && peakResidentBytes() < kProgramBytes))
        && mostFiles <= ImageLoader::kFileBytes;
    std::_Exit(shown == c.shown && within ? 0 : 1);
}

} // namespace

// Whatever the pictures, the program's memory stays within its bound,
// 250 MB: what the pictures take (the budget of decoded pictures and
// decoders, 96 MiB, and of files, 64 MiB) over the program's own. Each case runs in a process of its own,
// so that its peak is its own.
TEST(ImageLoaderDeathTest, PeakMemoryStaysWithinTheBoundWhateverThePictures)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const MemoryCase &c : kMemoryCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(showInAFreshProcess(c), ::testing::ExitedWithCode(0), "");
    }
}

namespace {

// Shows, in a process of its own whose address space has 40 MiB to spare
// once the loader is under way, an interlaced PNG of 4000 x 4000 in a small
// view (its decoder needs 61 MiB for the rows of its passes), then two
// small pictures. Status 0 when the large one fails and the others show.
[[noreturn]] void showWithLittleMemory()
{
    test::endProcessAfter(120, "the large picture to fail and the small ones to show");
    // One arena for every thread, so that the address space taken does not
    // shrink by a thread's arena given back after it is measured.
    ::mallopt(M_ARENA_MAX, 1);
    // Nor by a stack of Qt's thread pool, which painting the large picture
    // uses: its threads are kept for the process's life, none expiring
    // after the measure.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    ImageLoader::shared().clearCache();
    ServerThread server;
    server.serve("/first.png", greyPng(64, 64, -1, 0x30));
    const QList<Served> pictures = {
        {"/large.png", test::interlacedPng(test::paintedPicture(QSize(4000, 4000)), false)},
        {"/after-1.png", greyPng(64, 64, -1, 0x50)},
        {"/after-2.jpg", test::encodedAs(test::paintedPicture(QSize(80, 60)), "JPEG")},
    };
    if (loadOnce(server.url("/first.png")) != std::optional<bool>(true))
        std::_Exit(3);
    ::malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 inUse = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmSize:"))
                inUse = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    const rlimit limit{rlim_t(inUse + (40 << 20)), RLIM_INFINITY};
    if (inUse == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
        std::_Exit(4);
    PictureRows rows(server, pictures);
    if (!waitUntil([&] { return rows.allDone(); }, 60000))
        std::_Exit(5);
    if (rows.outcome(0) != std::optional<bool>(false) || rows.shows(0))
        std::_Exit(6);
    if (rows.outcome(1) != std::optional<bool>(true) || rows.outcome(2) != std::optional<bool>(true) || !rows.shows(1)
        || !rows.shows(2))
        std::_Exit(7);
    std::_Exit(0);
}

} // namespace

// A picture whose decoding finds no memory (the address space limited)
// keeps its placeholder, and the program goes on: the pictures after it
// show.
TEST(ImageLoaderDeathTest, APictureWhoseDecodingFindsNoMemoryFailsAndOthersShow)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory takes the address space";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(showWithLittleMemory(), ::testing::ExitedWithCode(0), "");
}

// Where the memory runs out on a decoding thread outside the decoder (its
// hand-over to the main thread, say), the picture fails as one whose
// decoding found no memory, and the threads go on: more such failures than
// there are decoding threads, then pictures that show.
TEST(ImageLoader, APictureWhoseDecodingThreadFindsNoMemoryFailsAndTheThreadsGoOn)
{
    ImageLoader::shared().clearCache();
    ServerThread server;
    QList<Served> pictures;
    for (int i = 0; i < 3; ++i)
        pictures.append({QStringLiteral("/no-memory-%1.png").arg(i), greyPng(64, 64, -1, quint8(0x20 + i))});
    for (int i = 0; i < 2; ++i)
        pictures.append({QStringLiteral("/after-%1.png").arg(i), greyPng(64, 64, -1, quint8(0x60 + i))});
    ImageLoader::setAsideDecodeHookForTests([](const QString &address, const std::atomic<bool> &) {
        if (address.contains(QStringLiteral("/no-memory-")))
            throw std::bad_alloc();
    });
    const auto unhook = qScopeGuard([] { ImageLoader::setAsideDecodeHookForTests({}); });
    PictureRows rows(server, pictures);
    ASSERT_TRUE(waitUntil([&] { return rows.allDone(); }));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows.outcome(i), std::optional<bool>(false)) << i;
        EXPECT_FALSE(rows.shows(i)) << i;
    }
    for (int i = 3; i < 5; ++i) {
        EXPECT_EQ(rows.outcome(i), std::optional<bool>(true)) << i;
        EXPECT_TRUE(rows.shows(i)) << i;
    }
}

namespace {

// Shows the address's picture in the view (which is on no screen), then
// lets its pixels go for room: its file stays.
void shownThenLetGo(ImageView &view, const QString &address)
{
    std::optional<bool> shown;
    setImageWithURL(&view, address, placeholder(), [&](const QPixmap &, bool ok) { shown = ok; });
    ASSERT_TRUE(waitUntil([&] { return shown.has_value(); }));
    ASSERT_EQ(shown, std::optional<bool>(true));
    ImageLoader::shared().setBudgetBytes(1);
    ImageLoader::shared().setBudgetBytes(ImageLoader::kDefaultBudgetBytes);
    ASSERT_TRUE(ImageLoader::shared().cachedImage(address).isNull());
}

} // namespace

// A picture let go whose file goes too before its decoding again starts is
// fetched again, not failed (and the log does not put that on memory: the
// files were cleared).
TEST(ImageLoader, APictureWhoseKeptFileWentIsFetchedAgain)
{
    ImageLoader::shared().clearCache();
    test::LogCapture log;
    PictureServer server;
    const QString address = server.url("/ok-again.png");
    ImageView view; // never on the screen
    ASSERT_NO_FATAL_FAILURE(shownThenLetGo(view, address));
    // Asked for again: decoded again from its file once the call has
    // returned; the file goes before that.
    std::optional<bool> again;
    ImageLoader::shared().load(address, nullptr, [&](const QPixmap &, bool ok) { again = ok; });
    ImageLoader::shared().clearCache();
    ASSERT_TRUE(waitUntil([&] { return again.has_value(); }));
    EXPECT_EQ(again, std::optional<bool>(true));
    EXPECT_EQ(server.hits("/ok-again.png"), 2);
    EXPECT_EQ(log.mentioning("let go for memory").join(" | ").toStdString(), "");
}

// A picture whose pixels went for memory, and then its views, keeps its
// file: asked for again, it is decoded from it, not fetched.
TEST(ImageLoader, APictureNoViewShowsKeepsItsFileWhenItsPixelsGo)
{
    ImageLoader::shared().clearCache();
    PictureServer server;
    const QString address = server.url("/ok-kept.png");
    {
        ImageView view;
        ASSERT_NO_FATAL_FAILURE(shownThenLetGo(view, address));
    }
    std::optional<bool> again;
    ImageLoader::shared().load(address, nullptr, [&](const QPixmap &, bool ok) { again = ok; });
    ASSERT_TRUE(waitUntil([&] { return again.has_value(); }));
    EXPECT_EQ(again, std::optional<bool>(true));
    EXPECT_EQ(server.hits("/ok-kept.png"), 1);
}

namespace {

// A PNG of noise, whose file is about as large as its pixels (7.8 MB).
QByteArray noisePng(quint32 seed)
{
    QImage image(1400, 1400, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = seed;
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "PNG");
    writer.setCompression(0);
    writer.write(image);
    return png;
}

} // namespace

// The files kept to decode pictures again stay within their share: five of
// 7.8 MB each are more than it holds, and the first file goes. Its picture,
// asked for again once its pixels have gone too, is fetched again, and the
// log says why: the bytes were here and went for memory.
TEST(ImageLoader, APictureFetchedAgainBecauseItsFileWentForMemorySaysSo)
{
    ImageLoader::shared().clearCache();
    test::LogCapture log;
    ServerThread server;
    QStringList addresses;
    for (int i = 0; i < 5; ++i) {
        const QString path = QStringLiteral("/noise-%1.png").arg(i);
        server.serve(path, noisePng(quint32(i + 1)));
        addresses << server.url(path);
    }
    ASSERT_GT(5 * 7 * 1024 * 1024, ImageLoader::kKeptFileBytes);
    for (const QString &address : std::as_const(addresses)) {
        std::optional<bool> loaded;
        ImageLoader::shared().load(address, nullptr, [&](const QPixmap &, bool ok) { loaded = ok; });
        ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }, test::kWaitMs));
        ASSERT_EQ(loaded, std::optional<bool>(true));
    }
    EXPECT_EQ(log.mentioning("let go for memory").join(" | ").toStdString(), "");
    ImageLoader::shared().setBudgetBytes(1);
    ImageLoader::shared().setBudgetBytes(ImageLoader::kDefaultBudgetBytes);
    std::optional<bool> again;
    ImageLoader::shared().load(addresses.first(), nullptr, [&](const QPixmap &, bool ok) { again = ok; });
    ASSERT_TRUE(waitUntil([&] { return again.has_value(); }, test::kWaitMs));
    EXPECT_EQ(again, std::optional<bool>(true));
    EXPECT_EQ(server.hits("/noise-0.png"), 2);
    EXPECT_EQ(log.mentioning("let go for memory").size(), 1);
    // The last one's file is still here: decoded again, not fetched.
    std::optional<bool> last;
    ImageLoader::shared().load(addresses.last(), nullptr, [&](const QPixmap &, bool ok) { last = ok; });
    ASSERT_TRUE(waitUntil([&] { return last.has_value(); }, test::kWaitMs));
    EXPECT_EQ(server.hits("/noise-4.png"), 1);
    EXPECT_EQ(log.mentioning("let go for memory").size(), 1);
    ImageLoader::shared().clearCache();
}

// A picture whose view is out of sight and finds no room waits, and its
// caller hears nothing until it shows.
TEST(ImageLoader, APictureWaitingForRoomIsNoFailure)
{
    ImageLoader::shared().clearCache();
    ImageLoader::shared().setBudgetBytes(2 << 20);
    const auto restore = qScopeGuard([] { ImageLoader::shared().setBudgetBytes(ImageLoader::kDefaultBudgetBytes); });
    PictureServer server;
    server.serve("/on-screen.png", greyPng(700, 700, -1, 0x40), "image/png");
    server.serve("/out-of-sight.png", greyPng(700, 700, -1, 0x60), "image/png");
    QWidget window;
    window.resize(400, 400);
    auto *shown = new ImageView(&window);
    shown->setContentMode(ImageView::Center);
    shown->setGeometry(0, 0, 400, 400);
    auto *hidden = new ImageView(&window);
    hidden->setContentMode(ImageView::Center);
    hidden->setGeometry(0, 0, 400, 400);
    hidden->hide();
    window.show();
    std::optional<bool> first;
    QList<bool> told;
    setImageWithURL(shown, server.url("/on-screen.png"), placeholder(), [&](const QPixmap &, bool ok) { first = ok; });
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
    setImageWithURL(hidden, server.url("/out-of-sight.png"), placeholder(),
                    [&](const QPixmap &, bool ok) { told.append(ok); });
    ASSERT_TRUE(waitUntil([] { return ImageLoader::shared().pendingCount() == 0; }));
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(colourOf(hidden->image()), qRgb(0, 0, 255));
    // In sight, in place of the other.
    shown->hide();
    hidden->show();
    hidden->repaint();
    ASSERT_TRUE(waitUntil([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told, QList<bool>{true});
    EXPECT_EQ(colourOf(hidden->image()), qRgb(0x60, 0x60, 0x60));
}

namespace {

// A picture server on 127.0.0.1 on a thread of its own that answers every
// request a fixed time after it came, by its own clock, many side by side:
// a slow mobile network, whose time goes to the wait for the first byte;
// or, made with Head::AtOnce, one whose answers begin at once (the head
// sent as the request comes whole) and whose time goes to the body, which
// comes that time later: a download the program never ends to give way,
// however long a loaded machine takes. Paths under a prefix held are not
// answered until it is released (then at once). It answers "GET /path"
// with the bytes served there (404 for anything else), and counts: the
// requests, the paths in the order their requests came whole, and those
// the client gave up before their answer (a download thrown away).
class LateServer
{
public:
    enum class Head { Late, AtOnce };
    explicit LateServer(std::chrono::milliseconds late, Head head = Head::Late)
        : m_late(late)
        , m_headAtOnce(head == Head::AtOnce)
    {
        m_listener = listenOnLoopback(512, SOCK_NONBLOCK, &m_port);
        m_thread = std::thread([this] { run(); });
    }
    ~LateServer()
    {
        m_stopping = true;
        m_thread.join();
        ::close(m_listener);
    }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    void serve(const QString &path, const QByteArray &body)
    {
        const std::lock_guard locked(m_lock);
        m_served[path.toLatin1()] = body;
    }
    // The requests under the prefix are held: not answered until released;
    // with `headFirst`, the head of their answers goes out at once (their
    // answers have begun), the body once released.
    void hold(const QString &prefix, bool headFirst = false)
    {
        const std::lock_guard locked(m_lock);
        m_held.append(prefix.toLatin1());
        if (headFirst)
            m_headFirst.append(prefix.toLatin1());
    }
    // The requests held under the prefix are answered now, and those that
    // come later as any other.
    void release(const QString &prefix)
    {
        const std::lock_guard locked(m_lock);
        m_held.removeAll(prefix.toLatin1());
        m_headFirst.removeAll(prefix.toLatin1());
    }
    int requests()
    {
        const std::lock_guard locked(m_lock);
        return m_requests;
    }
    QList<QByteArray> paths()
    {
        const std::lock_guard locked(m_lock);
        return m_paths;
    }
    int hits(const QString &path)
    {
        const std::lock_guard locked(m_lock);
        return int(m_paths.count(path.toLatin1()));
    }
    // The paths asked for more than once.
    QList<QByteArray> askedAgain()
    {
        const std::lock_guard locked(m_lock);
        QList<QByteArray> again;
        for (const QByteArray &path : std::as_const(m_paths)) {
            if (m_paths.count(path) > 1 && !again.contains(path))
                again.append(path);
        }
        return again;
    }
    int givenUp()
    {
        const std::lock_guard locked(m_lock);
        return m_givenUp;
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Connection
    {
        int fd = -1;
        QByteArray request;
        std::optional<Clock::time_point> due; // once the request is whole; never for a held path
        bool held = false;
        bool headSent = false;
    };

    void run()
    {
        std::vector<Connection> open;
        while (!m_stopping) {
            std::vector<pollfd> watched{{m_listener, POLLIN, 0}};
            auto wait = std::chrono::milliseconds(20);
            const Clock::time_point now = Clock::now();
            for (const Connection &c : open) {
                watched.push_back({c.fd, POLLIN, 0});
                if (c.due)
                    wait = std::min(wait,
                                    std::max(std::chrono::milliseconds(0),
                                             std::chrono::duration_cast<std::chrono::milliseconds>(*c.due - now)));
            }
            ::poll(watched.data(), nfds_t(watched.size()), int(wait.count()));
            for (size_t i = 1; i < watched.size(); ++i) {
                Connection &c = open[i - 1];
                if (!(watched[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buffer[4096];
                const ssize_t got = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (got <= 0) { // the client went: nothing to answer
                    if (c.due || c.held) {
                        const std::lock_guard locked(m_lock);
                        ++m_givenUp;
                    }
                    ::close(c.fd);
                    c.fd = -1;
                    continue;
                }
                c.request.append(buffer, got);
                if (!c.due && !c.held && c.request.contains("\r\n\r\n")) {
                    const QByteArray path = c.request.split(' ').value(1);
                    const std::lock_guard locked(m_lock);
                    ++m_requests;
                    m_paths.append(path);
                    c.held = isHeld(path);
                    if (!c.held) {
                        c.due = Clock::now() + m_late;
                        if (m_headAtOnce) {
                            answer(c.fd, path, Part::Head);
                            c.headSent = true;
                        }
                    } else if (std::any_of(m_headFirst.begin(), m_headFirst.end(),
                                           [&](const QByteArray &prefix) { return path.startsWith(prefix); })) {
                        answer(c.fd, path, Part::Head);
                        c.headSent = true;
                    }
                }
            }
            {
                const std::lock_guard locked(m_lock);
                for (Connection &c : open) {
                    if (c.held && !isHeld(c.request.split(' ').value(1))) {
                        c.held = false;
                        c.due = Clock::now();
                    }
                }
            }
            std::erase_if(open, [](const Connection &c) { return c.fd < 0; });
            for (Connection &c : open) {
                if (c.due && *c.due <= Clock::now()) {
                    answer(c.fd, c.request.split(' ').value(1), c.headSent ? Part::Body : Part::Whole);
                    ::close(c.fd);
                    c.fd = -1;
                }
            }
            std::erase_if(open, [](const Connection &c) { return c.fd < 0; });
            while (true) {
                const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0)
                    break;
                open.push_back({fd, {}, std::nullopt, false});
            }
        }
        for (const Connection &c : open)
            ::close(c.fd);
    }
    // Under m_lock.
    bool isHeld(const QByteArray &path) const
    {
        return std::any_of(m_held.begin(), m_held.end(),
                           [&](const QByteArray &prefix) { return path.startsWith(prefix); });
    }
    enum class Part { Whole, Head, Body };
    // The caller holds m_lock for Head (sent as the request is taken), not
    // for the others.
    void answer(int fd, const QByteArray &path, Part part)
    {
        QByteArray body;
        bool found = false;
        {
            std::unique_lock locked(m_lock, std::defer_lock);
            if (part != Part::Head)
                locked.lock();
            found = m_served.contains(path);
            body = m_served.value(path);
        }
        const QByteArray head = (found ? QByteArray("HTTP/1.1 200 OK\r\n") : QByteArray("HTTP/1.1 404 Not Found\r\n"))
            + "Content-Type: image/png\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\nConnection: close\r\n\r\n";
        const QByteArray reply = part == Part::Head ? head : part == Part::Body ? body : head + body;
        // Small enough for the socket's buffer: sent at once, or the client
        // has gone.
        ::send(fd, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    const std::chrono::milliseconds m_late;
    const bool m_headAtOnce;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    std::mutex m_lock;
    QHash<QByteArray, QByteArray> m_served;
    QList<QByteArray> m_held;
    QList<QByteArray> m_headFirst;
    int m_requests = 0;
    QList<QByteArray> m_paths;
    int m_givenUp = 0;
};

// Each row's colour of its own, none of them the placeholder's blue.
QRgb rowColour(int row)
{
    return qRgb(40 + (row * 37) % 200, 40 + (row * 91) % 200, 40 + (row * 53) % 150);
}

QByteArray solidPng(QRgb colour)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A list's window: rows of 50 points in a window 300 points high (six rows
// on the screen), scrolled as a finger scrolls it; "/row-N.png" is row N's
// colour.
class RowsWindow
{
public:
    static constexpr int kRowHeight = 50;
    static constexpr int kRowsOnScreen = 6;

    explicit RowsWindow(int rows)
    {
        m_window.resize(320, kRowHeight * kRowsOnScreen);
        m_list = new ScrollView(&m_window);
        m_list->setGeometry(m_window.rect());
        m_list->setContentSize(QSizeF(320, kRowHeight * rows));
    }
    virtual ~RowsWindow() = default;
    // A finger's scroll down to the row at the top of the screen: the list
    // moves a step every few milliseconds, passing the rows between (laid
    // out at each step); in one step, it passes none.
    void scrollTo(int row, int steps = 40)
    {
        const int from = int(m_list->contentOffset().y());
        const int to = row * kRowHeight;
        for (int step = 1; step <= steps; ++step) {
            m_list->setContentOffset(QPointF(0, from + (to - from) * step / steps));
            layOut();
            waitUntil([] { return false; }, 15);
        }
    }
    // The rows from `first` that show their pictures on the screen, as
    // painted.
    int paintedFrom(int first)
    {
        const QImage painted = m_window.grab().toImage();
        const qreal ratio = painted.devicePixelRatio();
        int count = 0;
        for (int i = 0; i < kRowsOnScreen; ++i) {
            const QPoint centre(int(160 * ratio), int((kRowHeight * i + kRowHeight / 2) * ratio));
            count += painted.pixel(centre) == rowColour(first + i);
        }
        return count;
    }

protected:
    // Puts the rows in their places as the list has moved.
    virtual void layOut() {}

    QWidget m_window;
    ScrollView *m_list = nullptr;
};

// A long list as a screen built it before lists reused their rows: every
// row built and asking for its picture as the list is made; the rows before
// `heldBefore` ask for "/held/row-N.png" instead.
class LongList : public RowsWindow
{
public:
    LongList(LateServer &server, int rows, int heldBefore)
        : RowsWindow(rows)
    {
        QStringList paths;
        for (int i = 0; i < rows; ++i) {
            paths << QStringLiteral("%1/row-%2.png").arg(i < heldBefore ? "/held" : "").arg(i);
            server.serve(paths.last(), solidPng(rowColour(i)));
            auto *view = new ImageView(m_list->contentView());
            view->setGeometry(0, kRowHeight * i, 320, kRowHeight);
            m_views << view;
        }
        m_window.show();
        for (int i = 0; i < rows; ++i)
            setImageWithURL(m_views[i], server.url(paths[i]), placeholder());
    }
    bool shows(int row) const { return colourOf(m_views[row]->image()) == rowColour(row); }

private:
    QList<ImageView *> m_views;
};

} // namespace

// A list of 280 rows whose pictures each come 1.5 s after they are asked
// for (a slow mobile network, whose answers begin at once: no download here
// hears nothing, so none gives way, however long a loaded machine takes),
// every row asking as the list is built, is scrolled down while the
// downloads of its first screen are under way (held by the server until the
// scroll stops). None of those is thrown away to give way: nothing else
// begins while they hold every download, and once they end, the next
// downloads to begin are the six of the rows where the scroll stopped,
// though some 270 rows asked before them: the server sees them come. The
// screen's rows then show their pictures (the time is printed); each
// picture is asked for once, and the rest of the list, asked for by rows
// that have gone with it, is not fetched.
TEST(ImageLoader, RowsWhereAScrollStopsShowWithinTwoDownloadTimes)
{
    constexpr auto kLate = std::chrono::milliseconds(1500);
    constexpr int kRows = 280;
    const struct
    {
        const char *name;
        int stopRow; // the first row on the screen where the scroll stops
    } cases[] = {
        {"scrolled to its end", kRows - LongList::kRowsOnScreen},
        {"stopped in the middle", 65},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ImageLoader::shared().clearCache();
        qint64 shownMs = -1;
        {
            LateServer server(kLate, LateServer::Head::AtOnce);
            server.hold("/held/", true);
            LongList list(server, kRows, PictureFetcher::kMaxDownloads);
            // The list shows, its first downloads go out, then the finger
            // scrolls.
            ASSERT_TRUE(waitUntil([&] { return server.requests() >= PictureFetcher::kMaxDownloads; }));
            list.scrollTo(c.stopRow);
            EXPECT_EQ(server.requests(), PictureFetcher::kMaxDownloads);
            QElapsedTimer sinceTheStop;
            sinceTheStop.start();
            server.release("/held/");
            ASSERT_TRUE(waitUntil([&] { return server.requests() >= 2 * PictureFetcher::kMaxDownloads; }));
            QList<QByteArray> screen;
            for (int i = c.stopRow; i < c.stopRow + LongList::kRowsOnScreen; ++i)
                screen << QStringLiteral("/row-%1.png").arg(i).toLatin1();
            QList<QByteArray> next = server.paths().mid(PictureFetcher::kMaxDownloads, PictureFetcher::kMaxDownloads);
            std::sort(next.begin(), next.end());
            std::sort(screen.begin(), screen.end());
            EXPECT_EQ(next.join(' ').toStdString(), screen.join(' ').toStdString());
            const auto screenShows = [&] {
                for (int i = c.stopRow; i < c.stopRow + LongList::kRowsOnScreen; ++i) {
                    if (!list.shows(i))
                        return false;
                }
                return true;
            };
            EXPECT_TRUE(waitUntil(screenShows, test::kWaitMs));
            shownMs = sinceTheStop.elapsed();
            EXPECT_EQ(list.paintedFrom(c.stopRow), LongList::kRowsOnScreen);
            EXPECT_EQ(server.askedAgain().join(' ').toStdString(), "");
            EXPECT_EQ(server.givenUp(), 0);
        }
        std::printf("%s: the rows on the screen showed %lld ms after the scroll stopped (downloads %lld ms)\n", c.name,
                    static_cast<long long>(shownMs), static_cast<long long>(kLate.count()));
        // The rest, asked for by rows that have gone, is not fetched.
        ASSERT_TRUE(waitUntil([] { return ImageLoader::shared().pendingCount() == 0; }));
    }
}

// The same list where the server never answers the downloads of the first
// screen (pictures that never come): once they have heard nothing for
// PictureFetcher::kStalledMs, they give way to the rows where the scroll
// stopped, which show; nothing of their answers had come, so nothing is
// fetched twice, and each of the screen's pictures is asked for once. Where
// their answers have begun (the head sent, the body held), they never give
// way, however long they take: the screen waits for them.
TEST(ImageLoader, RowsWhereAScrollStopsShowPastDownloadsThatHearNothing)
{
    constexpr auto kLate = std::chrono::milliseconds(1500);
    constexpr int kRows = 280, kStopRow = 65;
    for (const bool begun : {false, true}) {
        SCOPED_TRACE(begun ? "answers begun" : "answers not begun");
        ImageLoader::shared().clearCache();
        qint64 shownMs = -1;
        {
            LateServer server(kLate);
            server.hold("/held/", begun);
            LongList list(server, kRows, PictureFetcher::kMaxDownloads);
            ASSERT_TRUE(waitUntil([&] { return server.requests() >= PictureFetcher::kMaxDownloads; }));
            // In one step: the rows a scroll passes would wait for a place
            // too, and take the places given up when a loaded machine makes
            // the scroll outlast the stall.
            list.scrollTo(kStopRow, 1);
            QElapsedTimer sinceTheStop;
            sinceTheStop.start();
            const auto screenShows = [&] {
                for (int i = kStopRow; i < kStopRow + LongList::kRowsOnScreen; ++i) {
                    if (!list.shows(i))
                        return false;
                }
                return true;
            };
            if (begun) {
                // Past twice the stall, nothing has given way or begun.
                waitUntil([] { return false; }, 2 * PictureFetcher::kStalledMs);
                EXPECT_EQ(server.givenUp(), 0);
                EXPECT_EQ(server.requests(), PictureFetcher::kMaxDownloads);
                server.release("/held/");
            }
            EXPECT_TRUE(waitUntil(screenShows, test::kWaitMs + PictureFetcher::kStalledMs));
            shownMs = sinceTheStop.elapsed();
            EXPECT_EQ(list.paintedFrom(kStopRow), LongList::kRowsOnScreen);
            EXPECT_EQ(server.givenUp(), begun ? 0 : PictureFetcher::kMaxDownloads);
            for (int i = kStopRow; i < kStopRow + LongList::kRowsOnScreen; ++i)
                EXPECT_EQ(server.hits(QStringLiteral("/row-%1.png").arg(i)), 1) << "row " << i;
        }
        std::printf("%s: the rows on the screen showed %lld ms after the scroll stopped (downloads %lld ms, a "
                    "download that hears nothing stalls after %lld ms)\n",
                    begun ? "past held downloads whose answers have begun" : "past downloads that hear nothing",
                    static_cast<long long>(shownMs), static_cast<long long>(kLate.count()),
                    static_cast<long long>(PictureFetcher::kStalledMs));
    }
    ImageLoader::shared().clearCache();
}

namespace {

// A long list as a phone's table view makes it: only the rows on the
// screen and one more below are built, eight row views in all, and a row
// that scrolls out of the list's sight is reused for one that scrolls in,
// given the new row's place and picture address ("/row-N.png"). Every
// outcome a row's view hears is noted.
class ReusedRowsList : public RowsWindow
{
public:
    static constexpr int kViews = kRowsOnScreen + 2;

    ReusedRowsList(LateServer &server, int rows)
        : RowsWindow(rows)
        , m_server(server)
        , m_rows(rows)
    {
        for (int i = 0; i < rows; ++i)
            server.serve(path(i), solidPng(rowColour(i)));
        for (int k = 0; k < kViews; ++k) {
            m_views << new ImageView(m_list->contentView());
            m_rowOf << -1;
        }
        m_window.show();
        layOut();
    }
    static QString path(int row) { return QStringLiteral("/row-%1.png").arg(row); }
    bool shows(int row) const
    {
        return m_rowOf[row % kViews] == row && colourOf(m_views[row % kViews]->image()) == rowColour(row);
    }
    bool screenShows(int first) const
    {
        for (int i = first; i < first + kRowsOnScreen; ++i) {
            if (!shows(i))
                return false;
        }
        return true;
    }
    // The rows asked for, and those whose views heard of a failure.
    int asked() const { return m_asked; }
    QList<int> failed() const { return m_failed; }

private:
    void layOut() override
    {
        const int first = std::max(0, int(m_list->contentOffset().y()) / kRowHeight);
        for (int row = first; row < std::min(m_rows, first + kViews); ++row) {
            const int k = row % kViews;
            if (m_rowOf[k] == row)
                continue;
            m_rowOf[k] = row;
            m_views[k]->setGeometry(0, kRowHeight * row, 320, kRowHeight);
            ++m_asked;
            setImageWithURL(m_views[k], m_server.url(path(row)), placeholder(), [this, row](const QPixmap &, bool ok) {
                if (!ok)
                    m_failed << row;
            });
        }
    }

    LateServer &m_server;
    const int m_rows;
    QList<ImageView *> m_views;
    QList<int> m_rowOf;
    int m_asked = 0;
    QList<int> m_failed;
};

} // namespace

// A list of 150 rows built as a phone's table view builds one (eight row
// views, reused as rows scroll in), whose pictures each come 0.5 s after
// they are asked for (their answers begun at once), is scrolled fast down to
// three stops and back up to a fourth. A view given a new row shows that
// row's picture; a download begun for the row it showed before is never
// given up: it finishes, and its file serves that row when the list comes
// back to it. At each stop the rows on the screen show their pictures and
// paint them (the time from the stop is printed); no view hears of a
// failure; and no address is asked for twice, though some 300 rows were
// laid out on the way.
TEST(ImageLoader, AFastScrolledListOfReusedRowsFetchesEachPictureOnceAndShowsEveryStop)
{
    ImageLoader::shared().clearCache();
    constexpr auto kLate = std::chrono::milliseconds(500);
    LateServer server(kLate, LateServer::Head::AtOnce);
    ReusedRowsList list(server, 150);
    ASSERT_TRUE(waitUntil([&] { return list.screenShows(0); }, test::kWaitMs));
    for (const int stop : {40, 100, 150 - ReusedRowsList::kRowsOnScreen, 20}) {
        SCOPED_TRACE(stop);
        list.scrollTo(stop);
        QElapsedTimer sinceTheStop;
        sinceTheStop.start();
        EXPECT_TRUE(waitUntil([&] { return list.screenShows(stop); }, test::kWaitMs));
        const qint64 shownMs = sinceTheStop.elapsed();
        EXPECT_EQ(list.paintedFrom(stop), ReusedRowsList::kRowsOnScreen);
        std::printf("stopped at row %d: the rows on the screen showed %lld ms after the scroll stopped (downloads "
                    "%lld ms); %d requests so far\n",
                    stop, static_cast<long long>(shownMs), static_cast<long long>(kLate.count()), server.requests());
    }
    ASSERT_TRUE(waitUntil([] { return ImageLoader::shared().pendingCount() == 0; }, test::kWaitMs));
    const QList<QByteArray> paths = server.paths();
    std::printf("%d rows laid out, %d requests for %lld pictures\n", list.asked(), server.requests(),
                static_cast<long long>(QSet<QByteArray>(paths.begin(), paths.end()).size()));
    EXPECT_EQ(server.askedAgain().join(' ').toStdString(), "");
    EXPECT_EQ(server.givenUp(), 0);
    EXPECT_EQ(list.failed(), QList<int>());
}

// A view given a new address while its old one's download is under way
// shows the picture of the new one, never the old; the old download is not
// given up: it ends, its file is kept, and another view asked for the old
// address later shows its picture without a request.
TEST(ImageLoader, AReusedViewShowsItsLastAddressWhileTheOldDownloadEndsAndIsKept)
{
    ImageLoader::shared().clearCache();
    LateServer server(std::chrono::milliseconds(20));
    server.serve("/held/first.png", solidPng(rowColour(1)));
    server.serve("/second.png", solidPng(rowColour(2)));
    server.hold("/held/");
    const auto window = test::makeWindow();
    auto *row = new ImageView(window.get());
    row->setGeometry(0, 0, 320, 50);
    row->show();
    QList<bool> firstHeard;
    setImageWithURL(row, server.url("/held/first.png"), placeholder(),
                    [&](const QPixmap &, bool ok) { firstHeard << ok; });
    ASSERT_TRUE(waitUntil([&] { return server.requests() == 1; }));
    // Reused for another row while the first picture is on its way.
    std::optional<bool> second;
    setImageWithURL(row, server.url("/second.png"), placeholder(), [&](const QPixmap &, bool ok) { second = ok; });
    ASSERT_TRUE(waitUntil([&] { return second.has_value(); }));
    EXPECT_EQ(second, std::optional<bool>(true));
    EXPECT_EQ(colourOf(row->image()), rowColour(2));
    server.release("/held/");
    ASSERT_TRUE(waitUntil([] { return ImageLoader::shared().pendingCount() == 0; }));
    EXPECT_EQ(colourOf(row->image()), rowColour(2));
    EXPECT_EQ(firstHeard, QList<bool>());
    EXPECT_EQ(server.givenUp(), 0);

    auto *other = new ImageView(window.get());
    other->setGeometry(0, 60, 320, 50);
    other->show();
    std::optional<bool> first;
    setImageWithURL(other, server.url("/held/first.png"), placeholder(), [&](const QPixmap &, bool ok) { first = ok; });
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
    EXPECT_EQ(first, std::optional<bool>(true));
    EXPECT_EQ(colourOf(other->image()), rowColour(1));
    EXPECT_EQ(colourOf(row->image()), rowColour(2));
    EXPECT_EQ(server.hits("/held/first.png"), 1);
    EXPECT_EQ(server.requests(), 2);
}

// Both decoding threads taken by pictures of rows below the screen, the
// picture of a row on it is decoded at once: one of those gives way, and
// the row on the screen shows while neither of them has ended. The one
// that gave way is decoded again afterwards: every row's picture shows.
TEST(ImageLoader, ADecodeOffTheScreenGivesWayToOneOnIt)
{
    ImageLoader::shared().clearCache();
    ServerThread server;
    const auto window = test::makeWindow();
    QList<ImageView *> below;
    for (int i = 0; i < 8; ++i) {
        server.serve(QStringLiteral("/below-%1.png").arg(i), solidPng(rowColour(i)));
        auto *view = new ImageView(window.get());
        view->setGeometry(0, window->height() + 50 * i, 320, 50); // under the window's edge
        view->show();
        below << view;
    }
    server.serve("/on-screen.png", solidPng(rowColour(100)));
    auto *onScreen = new ImageView(window.get());
    onScreen->setGeometry(0, 0, 320, 50);
    onScreen->show();
    const QString onScreenAddress = server.url("/on-screen.png");

    // The decodes of the rows below are held until the test lets them go,
    // or until they are asked to give way.
    std::atomic<int> held{0};
    QSemaphore proceed;
    ImageLoader::setAsideDecodeHookForTests([&](const QString &address, const std::atomic<bool> &givingWay) {
        if (address == onScreenAddress)
            return;
        ++held;
        while (!givingWay.load() && !proceed.tryAcquire(1, 5)) {}
        --held;
    });
    const auto unhook = qScopeGuard([&] {
        proceed.release(1000);
        ImageLoader::setAsideDecodeHookForTests({});
        waitUntil([] { return ImageLoader::shared().pendingCount() == 0; });
    });

    QStringList ended;
    for (int i = 0; i < 8; ++i)
        setImageWithURL(
            below[i], server.url(QStringLiteral("/below-%1.png").arg(i)), placeholder(),
            [&ended, i](const QPixmap &, bool ok) { ended << QStringLiteral("below-%1 %2").arg(i).arg(ok); });
    ASSERT_TRUE(waitUntil([&] { return held.load() == 2; }));
    setImageWithURL(onScreen, onScreenAddress, placeholder(),
                    [&](const QPixmap &, bool ok) { ended << QStringLiteral("on-screen %1").arg(ok); });
    ASSERT_TRUE(waitUntil([&] { return colourOf(onScreen->image()) == rowColour(100); }));
    EXPECT_EQ(ended, QStringList{"on-screen 1"});
    EXPECT_EQ(test::grabWidget(window.get()).pixel(10, 10), rowColour(100));

    proceed.release(1000);
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 9; }));
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(ended.contains(QStringLiteral("below-%1 1").arg(i))) << i;
        EXPECT_EQ(colourOf(below[i]->image()), rowColour(i)) << i;
    }
}
