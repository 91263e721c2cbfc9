#pragma once
// Pictures for the navigation page's screenshots, served on 127.0.0.1:
// "/icon/<hue>/<letter>.png" a rounded coloured square with a letter,
// "/poster/<hue>.png" a book or film poster, "/banner.png" a promotion.
#include <QObject>
#include <QString>
#include <QTcpServer>

namespace navtest {

class PictureServer : public QObject
{
public:
    PictureServer();
    QString url(const QString &path) const;
    // Lets the event loop run until every picture asked for has arrived.
    static void waitForPictures();

private:
    void answer(class QTcpSocket *socket);
    QTcpServer m_server;
};

} // namespace navtest
