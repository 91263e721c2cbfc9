// The promotions' pictures as the packages tab and the list of further
// promotions (精彩推荐) load them: each fetched once, whatever opens over
// what while they are on their way.
#include "PackagesTestSupport.h"

#include "packages/TheMoreRecommandVC.h"
#include "platform/pictures/ImageLoader.h"
#include "store/BVDataUsageDB.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

using namespace packagestest;

namespace {

// Pictures on 127.0.0.1, each request counted: "/held/*" has the head of
// its answer sent at once and its body only once release() is called (a
// slow network), anything else is answered at once. A request whose
// connection the client closes before its answer is whole is counted as
// given up: its bytes would have been paid for and thrown away.
class CountingPictures : public QObject
{
public:
    CountingPictures()
    {
        QImage image(286, 116, QImage::Format_RGB32);
        image.fill(QColor(230, 90, 40));
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { request(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    if (m_held.removeAll(socket) > 0)
                        ++m_givenUp;
                    socket->deleteLater();
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    int heldNow() const { return int(m_held.size()); }
    void release()
    {
        m_holding = false;
        const QList<QPointer<QTcpSocket>> held = std::exchange(m_held, {});
        for (const auto &socket : held) {
            if (socket)
                answerBody(socket);
        }
    }
    QStringList askedAgain() const
    {
        QStringList again;
        for (auto it = m_hits.cbegin(); it != m_hits.cend(); ++it) {
            if (it.value() > 1)
                again << QStringLiteral("%1 (%2 times)").arg(it.key()).arg(it.value());
        }
        return again;
    }
    int hits(const QString &path) const { return m_hits.value(path); }
    int givenUp() const { return m_givenUp; }

private:
    void request(QTcpSocket *socket)
    {
        m_requests[socket] += socket->readAll();
        if (!m_requests[socket].contains("\r\n\r\n"))
            return;
        const QString path = QString::fromLatin1(m_requests.take(socket).split(' ').value(1));
        m_hits[path] += 1;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                      + QByteArray::number(m_png.size()) + "\r\nConnection: close\r\n\r\n");
        if (m_holding && path.startsWith(QLatin1String("/held/")))
            m_held << socket;
        else
            answerBody(socket);
    }
    void answerBody(QTcpSocket *socket)
    {
        socket->write(m_png);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_png;
    bool m_holding = true;
    QHash<QTcpSocket *, QByteArray> m_requests;
    QList<QPointer<QTcpSocket>> m_held;
    QHash<QString, int> m_hits;
    int m_givenUp = 0;
};

ManageDatasPort promotion(const QString &pcode, const QString &ptype, const QString &picture)
{
    ManageDatasPort p;
    p.managepcode = pcode;
    p.managepname = "活动" + pcode;
    p.manageptype = ptype;
    p.manageOrderway = "1";
    p.manageOrdercode = "JYB5";
    p.manageBegindate = "2024年03月01日";
    p.manageEnddate = "2099年01月01日";
    p.managesequencing = "1";
    p.managereleasedate = "2024-03-01 10:00:00";
    p.managepicaddress = picture;
    return p;
}

} // namespace

class PromotionPictures : public PackagesTest
{
};

// The packages tab's banner pager shows twelve stored promotions more, whose
// pictures come slowly: the downloads of the banners it has built are under
// way, their answers begun, when 精彩推荐 opens over the tab and its rows
// want their own pictures. None of the pager's downloads is given up for
// the rows, and every picture, the pager's and the rows', is fetched once
// and no row logs a failure. (The pager's downloads, ended to make way for
// the rows and begun again from their first byte, fetched each of those
// pictures twice.)
TEST_F(PromotionPictures, OpeningTheMoreOverTheTabFetchesEachPictureOnce)
{
    tide::ImageLoader::shared().clearCache();
    CountingPictures pictures;
    tide::test::LogCapture log;
    openPackagesTab();
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(db.insertrecommandTableWithmanageData(
            promotion(QStringLiteral("PG%1").arg(i), "Y", pictures.url(QStringLiteral("/held/banner-%1.png").arg(i)))));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(db.insertrecommandTableWithmanageData(
            promotion(QStringLiteral("PR%1").arg(i), "Y0", pictures.url(QStringLiteral("/row-%1.png").arg(i)))));
    // The tab downloads its promotions again, and its pager asks for every
    // promotion's picture.
    const qsizetype asked = requestsOf("getpromotionlist").size();
    tab()->showMangeScrollView();
    ASSERT_TRUE(runUntil([&] { return requestsOf("getpromotionlist").size() > asked; }));
    ASSERT_TRUE(runUntil([&] { return pictures.heldNow() > 0; }));

    tab()->theMoreBtnClick();
    auto *page = qobject_cast<TheMoreRecommandVC *>(topPage());
    ASSERT_TRUE(page);
    ASSERT_TRUE(runUntil([&] { return requestsOf("getpromotionlist").size() > asked + 1; }));
    settleTransitions();
    // The rows painted: their pictures are wanted on the screen, and the
    // downloads are looked at again once the event loop turns.
    page->view()->repaint();
    bool turned = false;
    QMetaObject::invokeMethod(
        page, [&] { turned = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(runUntil([&] { return turned; }));
    ASSERT_TRUE(runUntil([&] { return pictures.hits("/row-2.png") == 1; }));
    pictures.release();
    ASSERT_TRUE(runUntil([] { return tide::ImageLoader::shared().pendingCount() == 0; }));
    shelltest::waitForQuietNetwork();

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pictures.hits(QStringLiteral("/row-%1.png").arg(i)), 1) << i;
    for (int i = 0; i < 12; ++i)
        EXPECT_LE(pictures.hits(QStringLiteral("/held/banner-%1.png").arg(i)), 1) << i;
    EXPECT_EQ(pictures.askedAgain().join(", ").toStdString(), "");
    EXPECT_EQ(pictures.givenUp(), 0);
    // The simulated portal's own pictures (its promotions') likewise.
    QHash<QString, int> portalPictures;
    for (const QJsonValue &v : sim->requestsSince(mark, false)) {
        const QString path = v.toObject()["path"].toString();
        if (path.startsWith(QLatin1String("/img/")))
            portalPictures[path] += 1;
    }
    for (auto it = portalPictures.cbegin(); it != portalPictures.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    EXPECT_EQ(log.mentioning("image Failure").join(" | ").toStdString(), "");
}
