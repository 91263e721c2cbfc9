/*
 * Serves the portal's web side. respond dispatches on the request path to PNG images, the index,
 * the pay page, the store page, search result pages, generated site pages or a 404 page, and each
 * HTML page is wrapped by html() with the shared stylesheet. Images are drawn on demand from a
 * Look built out of the file name, the scenario's list rows and its image specs, and each PNG is
 * cached by name in m_images for the object's lifetime. The class reads the Portal's config and
 * scenario directly; a successful top-up on the pay page changes a subscriber's balance in the
 * scenario and records the top-up in the request's log entry.
 */
#include "WebContent.h"

#include "Portal.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace portalsim {

namespace {
// Inlined into the head of every page, so a page needs no second request for styling.
const char *const css = R"(
body{margin:0;font-family:"WenQuanYi Micro Hei",sans-serif;background:#f1f1f1;color:#333;font-size:15px}
header{background:#3e9be1;color:#fff;padding:12px 14px;font-size:18px}
main{padding:10px 14px}
.card{background:#fff;border-radius:6px;padding:12px;margin:10px 0;box-shadow:0 1px 2px rgba(0,0,0,.08)}
a{color:#2f80ed;text-decoration:none}
.muted{color:#888;font-size:13px}
.amounts a,.amounts label{display:inline-block;margin:4px;padding:8px 12px;border:1px solid #3e9be1;border-radius:4px}
input[type=text],input[type=tel]{width:100%;box-sizing:border-box;padding:8px;font-size:16px}
button{background:#ff8a3d;color:#fff;border:0;border-radius:4px;padding:10px 20px;font-size:16px}
li{margin:8px 0}
)";

// Hashes the name with h = h*31 + code (unsigned, wrapping) and takes it modulo the palette size,
// so a name always gets the same colour: "ab" gives 97*31+98 = 3105, 3105 % 9 = 0, the first
// colour.
QString pick(const QStringList &palette, const QString &name)
{
    uint h = 0;
    for (const QChar c : name)
        h = h * 31 + c.unicode();
    return palette.at(int(h % uint(palette.size())));
}

// Cuts from the last dot; a dot in first place is kept, so "a.b.png" gives "a.b" and ".png" stays
// ".png".
QString fileStem(const QString &name)
{
    QString s = name;
    const qsizetype dot = s.lastIndexOf(u'.');
    return dot > 0 ? s.left(dot) : s;
}
} // namespace

// QString::toHtmlEscaped replaces <, >, & and the double quote, so the result also fits inside
// quoted attribute values.
QString htmlEscape(const QString &text)
{
    return text.toHtmlEscaped();
}

WebContent::WebContent(Portal *portal)
    : m_portal(portal)
{
}

// The title is escaped here and appears both in <title> and in the header, while the body is
// inserted as given, so callers escape their own text. The multi-argument arg fills all markers in
// one pass, so a "%3" inside the title is not substituted again.
HttpResponse WebContent::html(int status, const QString &title, const QString &body) const
{
    const QString page =
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"UTF-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
                       "<title>%1</title><style>%2</style></head><body><header>%1</header><main>%3</main>"
                       "<p class=\"muted\" style=\"text-align:center\">云泽通信 版权所有</p></body></html>\n")
            .arg(htmlEscape(title), QString::fromUtf8(css), body);
    return HttpResponse::text(status, "text/html;charset=UTF-8", page.toUtf8());
}

// Image paths are checked first. Names containing a slash or an empty name get the 404 page, and
// /favicon.ico maps to favicon.png; images are served with an hour of cache time.
HttpResponse WebContent::respond(const HttpRequest &request, QJsonObject &entry)
{
    const QString path = request.path;
    const QUrlQuery query = request.query();
    const PortalConfig &config = m_portal->m_config;
    if (path.startsWith(QLatin1String("/img/")) || path == u"/favicon.ico") {
        const QString name = path == u"/favicon.ico" ? QStringLiteral("favicon.png") : path.mid(5);
        if (name.isEmpty() || name.contains(u'/'))
            return html(404, QStringLiteral("页面不存在"), QStringLiteral("<div class=card>找不到这张图片。</div>"));
        HttpResponse r = HttpResponse::text(200, "image/png", image(name));
        r.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("max-age=3600")));
        return r;
    }
    if (path == u"/" || path == u"/index.html")
        return index();
    // The pay page and the store page sit at paths taken from the settings, not at fixed ones.
    if (path == config.payPath)
        return payPage(request, entry);
    if (path == QStringLiteral("/us/app/id") + config.storeId)
        return storePage();
    // Three search address forms carrying the query under different keys; under /search/ the rest
    // of the path becomes the engine label shown on the page.
    if (path == u"/s")
        return searchPage(QStringLiteral("网页"), query.queryItemValue(QStringLiteral("wd"), QUrl::FullyDecoded));
    if (path == u"/web")
        return searchPage(QStringLiteral("网页"), query.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded));
    if (path.startsWith(QLatin1String("/search/")))
        return searchPage(path.mid(8), query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded));
    // The kind must be followed by at least one character, and the extension is dropped:
    // "/card/x.html" gives sitePage("card", "x").
    for (const QString &kind : {QStringLiteral("site"), QStringLiteral("card"), QStringLiteral("promo")}) {
        const QString prefix = u'/' + kind + u'/';
        if (path.startsWith(prefix) && path.size() > prefix.size())
            return sitePage(kind, fileStem(path.mid(prefix.size())));
    }
    return html(404, QStringLiteral("页面不存在"),
                QStringLiteral("<div class=card>您访问的页面不存在或已删除。<br><a href=\"/\">返回首页</a></div>"));
}

HttpResponse WebContent::index() const
{
    const QString base = m_portal->base();
    QString body = QStringLiteral("<div class=card><b>云泽通信 网上营业厅</b><ul>");
    body += QStringLiteral("<li><a href=\"%1\">话费充值</a></li>").arg(m_portal->m_config.payPath);
    body += QStringLiteral("<li><a href=\"/us/app/id%1\">潮汐助手下载</a></li>").arg(m_portal->m_config.storeId);
    body += QStringLiteral("<li><a href=\"/s?wd=%1\">搜索</a></li>")
                .arg(QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("流量套餐"))));
    // The base address is escaped because it is inserted as page text.
    body += QStringLiteral("</ul></div><div class=card class=muted>服务地址：%1</div>").arg(htmlEscape(base));
    return html(200, QStringLiteral("云泽通信"), body);
}

// GET shows the form; POST performs the top-up and reports success or the reason for failure.
HttpResponse WebContent::payPage(const HttpRequest &request, QJsonObject &entry)
{
    // The browser sends the subscriber's number in its signed header.
    QString phone =
        entry.value(QStringLiteral("webHeaders")).toObject().value(QStringLiteral("web_private_key")).toString();
    QUrlQuery form = request.query();
    if (request.method == "POST") {
        QByteArray b = request.body;
        // Form encoding writes spaces as '+', which QUrlQuery does not decode; replacing it before
        // decoding keeps a real plus, sent as %2B, intact.
        b.replace('+', ' ');
        form = QUrlQuery(QString::fromUtf8(b));
        const QString to = form.queryItemValue(QStringLiteral("phone"), QUrl::FullyDecoded).trimmed();
        // Text that is not a number gives 0, so it is refused like any amount outside (0, 5000].
        const double amount = form.queryItemValue(QStringLiteral("amount"), QUrl::FullyDecoded).toDouble();
        // Points into the scenario's data, so the balance change below persists for later
        // requests; null when the number is not a subscriber.
        QJsonObject *sub = m_portal->m_scenario.subscriber(to);
        if (!sub || amount <= 0 || amount > 5000) {
            return html(200, QStringLiteral("云泽营业厅"),
                        QStringLiteral("<div class=card>充值失败：%1。<br><a href=\"%2\">返回重新充值</a></div>")
                            .arg(!sub ? QStringLiteral("号码不是云泽通信用户") : QStringLiteral("充值金额无效"),
                                 m_portal->m_config.payPath));
        }
        QJsonObject balance = sub->value(QStringLiteral("balance")).toObject();
        // The balance is held as text with two decimals: "12.50" after a 50 top-up becomes
        // "62.50".
        const double now = balance.value(QStringLiteral("amount")).toString().toDouble() + amount;
        balance.insert(QStringLiteral("amount"), QString::number(now, 'f', 2));
        sub->insert(QStringLiteral("balance"), balance);
        QJsonObject topUp;
        topUp.insert(QStringLiteral("phone"), to);
        topUp.insert(QStringLiteral("amount"), amount);
        // Records the top-up in the request's log entry.
        entry.insert(QStringLiteral("topUp"), topUp);
        return html(
            200, QStringLiteral("云泽营业厅"),
            QStringLiteral(
                "<div class=card><b>充值成功</b><p>号码：%1</p><p>充值金额：%2元</p><p>当前余额：%3元</p></div>")
                .arg(htmlEscape(to), QString::number(amount, 'f', 2), QString::number(now, 'f', 2)));
    }
    // On GET, the header's number takes precedence and the query's phone is the fallback for
    // prefilling the form.
    if (phone.isEmpty())
        phone = form.queryItemValue(QStringLiteral("phone"), QUrl::FullyDecoded);
    QString body =
        QStringLiteral(
            "<div class=card><form method=\"post\" action=\"%1\">"
            "<p>充值号码</p><input type=\"tel\" name=\"phone\" value=\"%2\" placeholder=\"请输入云泽通信手机号码\">"
            "<p>充值金额</p><div class=amounts>")
            .arg(m_portal->m_config.payPath, htmlEscape(phone));
    // Six fixed amounts, with 50 preselected.
    for (int amount : {10, 20, 30, 50, 100, 200})
        body += QStringLiteral("<label><input type=\"radio\" name=\"amount\" value=\"%1\"%2>%1元</label>")
                    .arg(amount)
                    .arg(amount == 50 ? QStringLiteral(" checked") : QString());
    body += QStringLiteral("</div><p class=muted>充100送20，活动期间每月限一次。</p><button "
                           "type=\"submit\">立即充值</button></form></div>");
    return html(200, QStringLiteral("云泽营业厅"), body);
}

// Each text comes from the scenario's store object, with a default when the field is missing.
HttpResponse WebContent::storePage() const
{
    const QJsonObject store = m_portal->m_scenario.root().value(QStringLiteral("store")).toObject();
    const QString body =
        QStringLiteral(
            "<div class=card><img src=\"/img/app-icon.png\" width=60 height=60 style=\"float:left;margin-right:10px\">"
            "<b>%1</b><br><span class=muted>%2 · 版本 %3</span><div style=\"clear:both\"></div></div>"
            "<div class=card><b>新版本特性</b><p>%4</p></div>")
            .arg(htmlEscape(store.value(QStringLiteral("trackName")).toString(QStringLiteral("潮汐助手"))),
                 htmlEscape(store.value(QStringLiteral("sellerName")).toString(QStringLiteral("云泽通信"))),
                 htmlEscape(store.value(QStringLiteral("version")).toString(QStringLiteral("1.0.0"))),
                 htmlEscape(store.value(QStringLiteral("releaseNotes")).toString()));
    return html(200, QStringLiteral("应用商店"), body);
}

HttpResponse WebContent::searchPage(const QString &engine, const QString &query) const
{
    const QString q = query.trimmed();
    // An empty or all-blank query gets a prompt page and no results.
    if (q.isEmpty())
        return html(200, QStringLiteral("搜索"), QStringLiteral("<div class=card>请输入搜索内容。</div>"));
    static const QStringList kinds = {QStringLiteral("百科"), QStringLiteral("新闻"), QStringLiteral("问答"),
                                      QStringLiteral("图片"), QStringLiteral("视频"), QStringLiteral("论坛"),
                                      QStringLiteral("地图"), QStringLiteral("经验")};
    // The result count is 1000 plus the query's hash modulo 90000, so it lies between 1000 and
    // 90999 and stays the same for the same query within a run.
    QString body = QStringLiteral("<div class=muted>%1搜索为您找到约%2个相关结果</div>")
                       .arg(htmlEscape(engine))
                       .arg(1000 + int(std::hash<std::string>{}(q.toStdString()) % 90000u));
    // One card per kind, each linking to /site/result-N with the query percent-encoded.
    for (int i = 0; i < kinds.size(); ++i) {
        const QString slug = QStringLiteral("result-%1").arg(i + 1);
        body += QStringLiteral("<div class=card><a href=\"/site/%1?q=%2\">%3_%4</a><p "
                               "class=muted>关于“%3”的%4内容，来自云泽搜索。</p></div>")
                    .arg(slug, QString::fromLatin1(QUrl::toPercentEncoding(q)), htmlEscape(q), kinds.at(i));
    }
    return html(200, QStringLiteral("%1 - 搜索结果").arg(q), body);
}

// Looks through the current rows of three scenario lists for one whose url, linkurl or ordercode,
// after template expansion, ends with "/kind/slug" or with that plus ".html". Kind "card" and slug
// "x" match ".../card/x.html". Once a title is found, later rows no longer overwrite it.
HttpResponse WebContent::sitePage(const QString &kind, const QString &slug) const
{
    // The page's title: the row of the scenario whose address names it.
    const QString base = m_portal->base();
    QString title;
    QString text;
    const QString wanted = QStringLiteral("/%1/%2").arg(kind, slug);
    auto matches = [&](const QString &url) {
        const QString u = expandText(url, m_portal->templates());
        return u.endsWith(wanted) || u.endsWith(wanted + QStringLiteral(".html"));
    };
    for (const QString &list :
         {QStringLiteral("sites"), QStringLiteral("cardContents"), QStringLiteral("promotions")}) {
        for (const QJsonValue &v : m_portal->m_scenario.list(list)->current()) {
            const QJsonObject row = v.toObject();
            for (const QString &field :
                 {QStringLiteral("url"), QStringLiteral("linkurl"), QStringLiteral("ordercode")}) {
                if (title.isEmpty() && matches(row.value(field).toString())) {
                    // The title falls back from title to name to pname, the text from subname to
                    // subtitle.
                    title = row.value(QStringLiteral("title")).toString();
                    if (title.isEmpty())
                        title = row.value(QStringLiteral("name")).toString();
                    if (title.isEmpty())
                        title = row.value(QStringLiteral("pname")).toString();
                    text = row.value(QStringLiteral("subname")).toString();
                    if (text.isEmpty())
                        text = row.value(QStringLiteral("subtitle")).toString();
                }
            }
        }
    }
    // Without a matching row, the title is a fixed one chosen by kind.
    if (title.isEmpty())
        title = kind == u"promo" ? QStringLiteral("优惠活动") : QStringLiteral("云泽导航");
    QString body = QStringLiteral("<div class=card><b>%1</b><p>%2</p></div>").arg(htmlEscape(title), htmlEscape(text));
    // Four generated cards link to /site/<slug>-1 to -4, and these lead back here with a fallback
    // title.
    for (int i = 1; i <= 4; ++i)
        body += QStringLiteral(
                    "<div class=card><a href=\"/site/%1-%2\">%3 · 精选内容%2</a><p class=muted>更新于今天</p></div>")
                    .arg(slug)
                    .arg(i)
                    .arg(htmlEscape(title));
    Q_UNUSED(base);
    return html(200, title, body);
}

// Finds the first row, across every scenario list, with any string field ending in "/img/<name>",
// and returns its first non-empty title, name, searchname or pname. *sub is set from that row's
// subname even when no label is found there, and the scan then goes on to later rows; empty when
// nothing matches.
QString WebContent::labelFor(const QString &imageName, QString *sub) const
{
    const QString suffix = QStringLiteral("/img/") + imageName;
    for (const QString &list : Scenario::listNames()) {
        for (const QJsonValue &v : m_portal->m_scenario.list(list)->current()) {
            const QJsonObject row = v.toObject();
            for (auto it = row.begin(); it != row.end(); ++it) {
                if (!it.value().isString() || !it.value().toString().endsWith(suffix))
                    continue;
                if (sub)
                    *sub = row.value(QStringLiteral("subname")).toString();
                for (const char *field : {"title", "name", "searchname", "pname"}) {
                    const QString t = row.value(QLatin1String(field)).toString();
                    if (!t.isEmpty())
                        return t;
                }
            }
        }
    }
    return QString();
}

// Builds the look in layers: colour by hashing the stem, label from the scenario, size and shape
// by name prefix, then fixed colours for engine images and the app icons, then per-field overrides
// from the scenario's image spec. Width and height are clamped to 8..2048. Example:
// "banner-sale.png" is a 640x250 banner and, without any label, reads "banner".
WebContent::Look WebContent::lookFor(const QString &name) const
{
    static const QStringList palette = {
        QStringLiteral("#3e9be1"), QStringLiteral("#ff8a3d"), QStringLiteral("#2ecc71"),
        QStringLiteral("#9b59b6"), QStringLiteral("#e74c3c"), QStringLiteral("#16a085"),
        QStringLiteral("#f39c12"), QStringLiteral("#34495e"), QStringLiteral("#e84393")};
    Look look;
    const QString stem = fileStem(name);
    look.bg = pick(palette, stem);
    look.text = labelFor(name, &look.sub);
    // Names without one of these prefixes keep the Look's default size and become icons.
    if (stem.startsWith(u"banner-") || stem.startsWith(u"hot-")) {
        look.shape = QStringLiteral("banner");
        look.w = 640;
        look.h = 250;
    } else if (stem.startsWith(u"cover-")) {
        look.shape = QStringLiteral("cover");
        look.w = 160;
        look.h = 229;
    } else if (stem.startsWith(u"small-")) {
        look.shape = QStringLiteral("banner");
        look.w = 240;
        look.h = 200;
    } else {
        look.shape = QStringLiteral("icon");
    }
    if (stem.startsWith(u"engine-") && stem.endsWith(u"-color"))
        look.bg = QStringLiteral("#ff8a3d");
    else if (stem.startsWith(u"engine-"))
        look.bg = QStringLiteral("#8a8a8a");
    if (stem == u"favicon" || stem == u"app-icon") {
        look.bg = QStringLiteral("#3e9be1");
        look.text = QStringLiteral("潮");
    }
    const QJsonObject spec = m_portal->m_scenario.images().value(name).toObject();
    look.w = std::clamp(spec.value(QStringLiteral("w")).toInt(look.w), 8, 2048);
    look.h = std::clamp(spec.value(QStringLiteral("h")).toInt(look.h), 8, 2048);
    look.bg = spec.value(QStringLiteral("bg")).toString(look.bg);
    look.bg2 = spec.value(QStringLiteral("bg2")).toString(look.bg2);
    look.fg = spec.value(QStringLiteral("fg")).toString(look.fg);
    look.text = spec.value(QStringLiteral("text")).toString(look.text);
    look.sub = spec.value(QStringLiteral("sub")).toString(look.sub);
    look.shape = spec.value(QStringLiteral("shape")).toString(look.shape);
    if (look.text.isEmpty())
        look.text = stem.section(u'-', 0, 0);
    return look;
}

// A name is drawn only once; later calls return the cached PNG bytes, and the cache is never
// emptied.
QByteArray WebContent::image(const QString &name)
{
    const auto cached = m_images.find(name);
    if (cached != m_images.end())
        return cached->second;
    const Look look = lookFor(name);
    QImage img(look.w, look.h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor bg(look.bg);
    // Without a second colour, the gradient runs from bg to a 35% lighter shade, corner to corner.
    const QColor bg2 = look.bg2.isEmpty() ? bg.lighter(135) : QColor(look.bg2);
    QLinearGradient gradient(0, 0, look.w, look.h);
    gradient.setColorAt(0, bg);
    gradient.setColorAt(1, bg2);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    p.setPen(QColor(look.fg));
    if (look.shape == u"icon") {
        QPainterPath path;
        // Rounded corners with a radius of 22% of the width; only the label's first character is
        // drawn, at half the height.
        const qreal r = look.w * 0.22;
        path.addRoundedRect(QRectF(0, 0, look.w, look.h), r, r);
        p.fillPath(path, gradient);
        // The first character of the label, large.
        font.setPixelSize(int(look.h * 0.5));
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(0, 0, look.w, look.h), Qt::AlignCenter, look.text.left(1));
    } else if (look.shape == u"cover") {
        p.fillRect(img.rect(), gradient);
        // A darker strip over the left 8% suggests a book spine; at most six characters are
        // stacked, and trimming drops the last line break.
        p.fillRect(QRectF(0, 0, look.w * 0.08, look.h), bg.darker(130));
        font.setPixelSize(int(look.w * 0.16));
        font.setBold(true);
        p.setFont(font);
        // Title written top to bottom, one character a line.
        QString vertical;
        for (const QChar c : look.text.left(6))
            vertical += c + QStringLiteral("\n");
        p.drawText(QRectF(look.w * 0.15, look.h * 0.08, look.w * 0.75, look.h * 0.84), Qt::AlignHCenter | Qt::AlignTop,
                   vertical.trimmed());
    } else {
        p.fillRect(img.rect(), gradient);
        p.setPen(Qt::NoPen);
        // Two translucent white circles decorate the right side of a banner.
        p.setBrush(QColor(255, 255, 255, 40));
        p.drawEllipse(QPointF(look.w * 0.85, look.h * 0.2), look.h * 0.45, look.h * 0.45);
        p.drawEllipse(QPointF(look.w * 0.95, look.h * 0.95), look.h * 0.3, look.h * 0.3);
        p.setPen(QColor(look.fg));
        font.setPixelSize(std::max(10, int(look.h * 0.2)));
        font.setBold(true);
        p.setFont(font);
        // Without a subtitle, the label is centred vertically in the full height; with one, it
        // sits at the bottom of the top 62%. At h 250 that is a 155 px box with a 50 px font, and
        // a 25 px subtitle starting at y 165.
        const QRectF textBox(look.w * 0.07, 0, look.w * 0.86, look.h * (look.sub.isEmpty() ? 1.0 : 0.62));
        p.drawText(textBox,
                   Qt::AlignLeft | (look.sub.isEmpty() ? Qt::AlignVCenter : Qt::AlignBottom) | Qt::TextWordWrap,
                   look.text);
        if (!look.sub.isEmpty()) {
            font.setPixelSize(std::max(9, int(look.h * 0.1)));
            font.setBold(false);
            p.setFont(font);
            p.drawText(QRectF(look.w * 0.07, look.h * 0.66, look.w * 0.86, look.h * 0.3), Qt::AlignLeft | Qt::AlignTop,
                       look.sub);
        }
    }
    // Painting must be ended before the image is saved, so every drawing step is in the PNG.
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    // The bytes are cached before they are returned.
    m_images[name] = png;
    return png;
}

} // namespace portalsim
