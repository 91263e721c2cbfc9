/*
 * Hands out one shared QNetworkAccessManager, made on the first call, owned by the application
 * object, with a 30-second transfer time-out.
 */
#include "platform/Network.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

namespace tide {

QNetworkAccessManager *networkManager()
{
    static QNetworkAccessManager *manager = [] {
        auto *m = new QNetworkAccessManager(QCoreApplication::instance());
        m->setTransferTimeout(30000);
        return m;
    }();
    return manager;
}

} // namespace tide
