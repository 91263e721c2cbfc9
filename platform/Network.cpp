#include "platform/Network.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

namespace tide {

namespace {
QPointer<QNetworkAccessManager> &replacement()
{
    static QPointer<QNetworkAccessManager> manager;
    return manager;
}
} // namespace

QNetworkAccessManager *networkManager()
{
    if (replacement())
        return replacement();
    static QNetworkAccessManager *manager = [] {
        auto *m = new QNetworkAccessManager(QCoreApplication::instance());
        m->setTransferTimeout(30000);
        return m;
    }();
    return manager;
}

void setNetworkManager(QNetworkAccessManager *manager)
{
    replacement() = manager;
}

} // namespace tide
