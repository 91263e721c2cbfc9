#pragma once
// The operator's web pages and pictures that the phone's screens and browser
// load from the portal host: the pay page, the store page, search results,
// site, card and promotion pages, banner and card pictures and site icons.
// Every picture is painted here on first use.
#include "HttpServer.h"

#include <QJsonObject>
#include <map>

namespace portalsim {

class Portal;

class WebContent
{
public:
    explicit WebContent(Portal *portal);

    HttpResponse respond(const HttpRequest &request, QJsonObject &entry);
    // A PNG of that name (see the "images" of the scenario), painted once.
    QByteArray image(const QString &name);

private:
    struct Look
    {
        int w = 120;
        int h = 120;
        QString bg;
        QString bg2;
        QString fg = QStringLiteral("#ffffff");
        QString text;
        QString sub;
        QString shape;
    };
    Look lookFor(const QString &name) const;
    QString labelFor(const QString &imageName, QString *sub) const;

    HttpResponse html(int status, const QString &title, const QString &body) const;
    HttpResponse index() const;
    HttpResponse payPage(const HttpRequest &request, QJsonObject &entry);
    HttpResponse storePage() const;
    HttpResponse searchPage(const QString &engine, const QString &query) const;
    HttpResponse sitePage(const QString &kind, const QString &slug) const;

    Portal *m_portal;
    std::map<QString, QByteArray> m_images;
};

QString htmlEscape(const QString &text);

} // namespace portalsim
