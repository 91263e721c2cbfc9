/*
 * Serves test pictures over HTTP from an in-process QTcpServer, so banner loading runs without
 * outside network access. The constructor listens on a free local port, and url builds addresses
 * for that port. Each socket's readyRead runs request, which gathers bytes for that socket until
 * the header ends, counts the hit, and sends one reply before closing. picture draws the served
 * image, so a test can compare downloaded pixels against colour(n). hits and waitForHits let a
 * test wait until the client has asked a given number of times.
 */
#pragma once
// A picture server on 127.0.0.1 for the banner pager: "/banner-N.png"
// answers with banner picture N (a coloured picture with a title, its
// top-left corner in colour(N)), anything under "/missing" with 404.
#include "TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

namespace tide::test {

class BannerServer : public QObject
{
public:
    BannerServer()
    {
        // Several connections can queue before this slot runs, so the loop takes every pending
        // socket.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { request(socket); });
        });
        // Port 0 lets the system choose a free port, and url reads it back through serverPort.
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    static QColor colour(int n)
    {
        static const QColor colours[] = {QColor("#e8552f"), QColor("#2f8fe8"), QColor("#36a852")};
        // Banner numbers cycle through three colours, so banner 3 has the same colour as banner 0.
        return colours[n % 3];
    }
    // A banner picture of 320 x 140 points at two pixels a point.
    static QImage picture(int n)
    {
        static const char *titles[] = {"流量加油包 限时五折", "夜间闲时流量包", "新用户专享好礼"};
        QImage image(640, 280, QImage::Format_ARGB32);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(image.rect(), colour(n));
        QLinearGradient shine(0, 0, 640, 280);
        shine.setColorAt(0.3, QColor(255, 255, 255, 0));
        shine.setColorAt(1, QColor(255, 255, 255, 90));
        p.fillRect(QRect(40, 0, 600, 280), shine);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 60));
        p.drawEllipse(QPointF(540, 70), 110, 110);
        p.drawEllipse(QPointF(600, 230), 70, 70);
        QFont f(QStringLiteral("WenQuanYi Micro Hei"));
        f.setPixelSize(44);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(40, 50, 560, 80), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(titles[n % 3]));
        f.setPixelSize(26);
        f.setBold(false);
        p.setFont(f);
        p.drawText(QRect(40, 130, 560, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("立即订购 >"));
        return image;
    }
    int hits() const { return m_hits; }
    bool waitForHits(int n, int ms = tide::test::kWaitMs)
    {
        return tide::test::waitFor([&] { return m_hits >= n; }, ms);
    }

private:
    void request(QTcpSocket *socket)
    {
        // A request can arrive over several reads, so bytes build up per socket until the blank
        // line that ends the headers arrives.
        m_pending[socket] += socket->readAll();
        if (!m_pending[socket].contains("\r\n\r\n"))
            return;
        // The path is the second space-separated word of the request line; for example, "GET
        // /banner-2.png HTTP/1.1" gives "/banner-2.png". value(1) gives empty bytes when there is
        // no second word, and that path then gets a 404.
        const QString path = QString::fromLatin1(m_pending[socket].split(' ').value(1));
        // Every complete request is counted, including those answered with 404.
        ++m_hits;
        // Only /banner-N.png with a decimal N is served; anything else gets "404 Not Found".
        const auto match = QRegularExpression("^/banner-(\\d+)\\.png$").match(path);
        if (!match.hasMatch()) {
            answer(socket, "404 Not Found", "no");
            return;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture(match.captured(1).toInt()).save(&buffer, "PNG");
        answer(socket, "200 OK", png);
    }
    static void answer(QTcpSocket *socket, const QByteArray &status, const QByteArray &body)
    {
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: image/png\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
    int m_hits = 0;
};

} // namespace tide::test
