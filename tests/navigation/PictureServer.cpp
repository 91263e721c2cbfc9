/*
 * Serves generated PNG pictures over HTTP on a local port that the system picks. For each readable
 * connection, answer parses the request path, paints an icon, a poster or the banner, and writes
 * the response with Connection: close. An unknown path gets a 404 with an empty body.
 * waitForPictures runs the event loop until ImageLoader has nothing pending or ten seconds have
 * passed.
 */
#include "PictureServer.h"

#include "platform/pictures/ImageLoader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTcpSocket>
#include <QUrl>

namespace navtest {

namespace {

QFont cjk(int pixels)
{
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(pixels);
    f.setBold(true);
    return f;
}

QImage icon(int hue, const QString &letter)
{
    // The transparent fill keeps the corners outside the rounded square clear.
    QImage image(110, 110, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(6, 6, 98, 98), 22, 22);
    QLinearGradient g(0, 0, 0, 110);
    g.setColorAt(0, QColor::fromHsv(hue, 150, 245));
    g.setColorAt(1, QColor::fromHsv(hue, 210, 200));
    p.fillPath(box, g);
    p.setPen(Qt::white);
    p.setFont(cjk(46));
    p.drawText(QRectF(6, 6, 98, 98), Qt::AlignCenter, letter);
    return image;
}

QImage poster(int hue)
{
    QImage image(160, 229, QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 160, 229);
    g.setColorAt(0, QColor::fromHsv(hue, 120, 230));
    // The modulo keeps the end hue within 0 to 359: a hue of 340 ends at 20.
    g.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 200, 120));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawEllipse(QPointF(110, 70), 50, 50);
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawRect(QRectF(20, 130, 120, 8));
    p.drawRect(QRectF(20, 146, 90, 8));
    return image;
}

QImage banner()
{
    QImage image(572, 232, QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 572, 232);
    g.setColorAt(0, QColor("#ff7a45"));
    g.setColorAt(1, QColor("#e8452f"));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawEllipse(QPointF(480, 60), 90, 90);
    p.setPen(Qt::white);
    p.setFont(cjk(44));
    p.drawText(QRectF(36, 40, 500, 70), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("周末流量狂欢"));
    p.setFont(cjk(28));
    p.drawText(QRectF(36, 120, 500, 50), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("5元享1GB 仅限本周"));
    return image;
}

} // namespace

PictureServer::PictureServer()
{
    // One signal may stand for several connections, so all pending sockets are taken.
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
    });
    m_server.listen(QHostAddress::LocalHost, 0);
}

QString PictureServer::url(const QString &path) const
{
    // With port 40000 and path "/banner.png", this gives the local address on that port followed
    // by the path.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

void PictureServer::answer(QTcpSocket *socket)
{
    const QByteArray request = socket->readAll();
    // Takes the second space-separated field of the request line, "GET /icon/200/A.png HTTP/1.1"
    // giving "/icon/200/A.png".
    const QString path = QString::fromUtf8(request.split(' ').value(1));
    // Percent-decoding turns an encoded CJK letter back into text; SkipEmptyParts drops the empty
    // part before the leading slash, giving "icon", "200", "A.png".
    const QStringList parts = QUrl::fromPercentEncoding(path.toUtf8()).split('/', Qt::SkipEmptyParts);
    QImage image;
    // "icon", "200", "A.png" draws hue 200 with letter "A", taken from before the first dot.
    if (parts.value(0) == QLatin1String("icon"))
        image = icon(parts.value(1).toInt(), parts.value(2).section('.', 0, 0));
    else if (parts.value(0) == QLatin1String("poster"))
        image = poster(parts.value(1).section('.', 0, 0).toInt());
    else if (parts.value(0) == QLatin1String("banner.png"))
        image = banner();
    QByteArray body;
    QBuffer buffer(&body);
    buffer.open(QIODevice::WriteOnly);
    if (!image.isNull())
        image.save(&buffer, "PNG");
    // A null image means the path was unknown or malformed, and the response is then a 404 whose
    // Content-Length is 0.
    const QByteArray head = image.isNull() ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n";
    socket->write(head + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

void PictureServer::waitForPictures()
{
    QDeadlineTimer deadline(10000);
    // Runs the loop once before the first check of pendingCount.
    QCoreApplication::processEvents();
    while (tide::ImageLoader::shared().pendingCount() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // One last pass handles events posted by the final loads.
    QCoreApplication::processEvents();
}

} // namespace navtest
