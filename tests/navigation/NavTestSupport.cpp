/*
 * Builds rows for the navigation tab's tables with fixed defaults, writes lists of them into the
 * shared BVDataUsageDB with one insert per row, and reads back the analytics events recorded so
 * far. NavTest::SetUp gives each test a temporary sandbox, a pinned clock, a manual scheduler, a
 * portal port that refuses connections, a checked database and a 320 x 568 key window. TearDown
 * dismisses alerts and finishes animations before the window goes, and drops the sandbox only
 * after deferred deletes have run and the scheduler is back to real time.
 */
#include "NavTestSupport.h"
#include "TimeSteps.h"

#include "platform/Settings.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/View.h"
#include "store/BVDataUsageDB.h"
#include "store/DataBaseManager.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTcpServer>
#include <QTest>

namespace navtest {

NavCardSortDatas card(const QString &id, const QString &name, const QString &seq, const tide::Text &show)
{
    NavCardSortDatas c;
    c.cardidData = id;
    c.cardnameData = name;
    c.seqData = seq;
    c.showData = show;
    return c;
}

NavCardModelDatas entry(const QString &mtype, const QString &viewtype, const QString &name, const QString &link)
{
    // The counter is static, so ids keep rising across every test in the run and are never reset:
    // the first entry made gets "1", the next "2".
    static int next = 1;
    NavCardModelDatas e;
    e.idData = QString::number(next++);
    e.mtypeData = mtype;
    e.viewtypedata = viewtype;
    e.nameData = name;
    // An empty link is replaced by one that ends in the entry's id, so the third entry made gets a
    // link ending in "/3".
    e.linkurlData = link.isEmpty() ? QStringLiteral("http://m.example.cn/%1").arg(*e.idData) : link;
    e.imageurlData = QString();
    return e;
}

WebSiteListDatas site(const QString &id, const QString &type, const QString &parent, const QString &title,
                      const QString &url, const QString &hot)
{
    WebSiteListDatas s;
    s.idData = id;
    s.typeData = type;
    s.parent_idData = parent;
    s.titleData = title;
    s.urlData = url;
    s.hotlevel = hot;
    s.imageData = QString();
    return s;
}

HistoryWebDatas visit(const QString &url, const QString &title, const QString &count, const QString &date)
{
    HistoryWebDatas h;
    h.titleData = title;
    h.urlData = url;
    h.countData = count;
    h.dateData = date;
    return h;
}

SearchModesDatas engine(const QString &id, const QString &name, const QString &type)
{
    SearchModesDatas e;
    e.idData = id;
    e.searchnameData = name;
    e.searchurlData = QStringLiteral("http://search.example.cn/%1?q=").arg(id);
    e.typeData = type;
    e.acoloriconData = QString();
    return e;
}

NavhotwordDatas hotWord(const QString &word, const QString &type, const QString &level)
{
    NavhotwordDatas w;
    // The word is both the id and the text, so two hot words with the same text also share an id.
    w.idData = word;
    w.hotwordData = word;
    w.searchtypeData = type;
    w.hotlevelData = level;
    w.urlData = QStringLiteral("http://hot.example.cn/") + word;
    return w;
}

ManageDatasPort promotion(const QString &code, const QString &address, const QString &ptype)
{
    ManageDatasPort p;
    p.managepcode = code;
    p.manageOrdercode = address;
    p.manageptype = ptype;
    p.managepname = QStringLiteral("推荐") + code;
    p.manageEnddate = QStringLiteral("2099年12月31日");
    p.managesequencing = QStringLiteral("1");
    return p;
}

static BVDataUsageDB &db()
{
    return BVDataUsageDB::sharedBVDataUsageDB();
}

// Each overload inserts row by row; ASSERT_TRUE in a void function returns from that overload
// only, at the first failed insert, so later rows go unwritten while the calling test carries on.
void store(const QList<NavCardSortDatas> &cards)
{
    for (const auto &c : cards)
        ASSERT_TRUE(db().insertDataWithNavCardSortingData(c));
}
void store(const QList<NavCardModelDatas> &entries)
{
    for (const auto &e : entries)
        ASSERT_TRUE(db().insertDataWithNavCardModelData(e));
}
void store(const QList<WebSiteListDatas> &sites)
{
    for (const auto &s : sites)
        ASSERT_TRUE(db().insertDataWithWebsiteListData(s));
}
void store(const QList<HistoryWebDatas> &visits)
{
    for (const auto &v : visits)
        ASSERT_TRUE(db().insertDataWithHistorywebsiteData(v));
}
void store(const QList<SearchModesDatas> &engines)
{
    for (const auto &e : engines)
        ASSERT_TRUE(db().insertDataWithSearchModelData(e));
}
void store(const QList<NavhotwordDatas> &words)
{
    for (const auto &w : words)
        ASSERT_TRUE(db().insertDataWithHotWordsData(w));
}
void store(const QList<ManageDatasPort> &promotions)
{
    for (const auto &p : promotions)
        ASSERT_TRUE(db().insertrecommandTableWithmanageData(p));
}

QList<Event> events(const QString &name)
{
    QList<Event> found;
    // An empty name keeps every entry of kind "event"; a non-empty one also requires the entry's
    // id to match it exactly.
    for (const QJsonObject &o : tide::AnalyticsKit::entries()) {
        if (o.value("kind").toString() != QLatin1String("event"))
            continue;
        if (!name.isEmpty() && o.value("id").toString() != name)
            continue;
        QVariantMap attributes = o.value("attributes").toObject().toVariantMap();
        attributes.remove(QStringLiteral("__ct__"));
        found.append({o.value("id").toString(), attributes});
    }
    return found;
}

void tap(QWidget *widget, QPointF at)
{
    ASSERT_TRUE(widget);
    // Only a negative x selects the default, so (-1, 50) also taps the centre of the widget's own
    // rect.
    const QPoint where = at.x() < 0 ? widget->rect().center() : at.toPoint();
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, where);
    // Running the loop here lets work queued by the click happen before tap returns.
    QCoreApplication::processEvents();
}

void advance(qint64 ms)
{
    tide::test::advanceTime(ms);
}

void NavTest::SetUp()
{
    sandbox = std::make_unique<tide::test::TempSandbox>();
    tide::test::pinNow(QStringLiteral("2024-03-15 10:00:00"));
    tide::Scheduler::instance().setManual(true);
    // No portal answers here: every list download fails at once.
    QTcpServer closed;
    // Port 0 lets the system pick a free port; closing it at once leaves a port that no one
    // listens on.
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    tide::Settings::instance().set(QStringLiteral("portal/port"), QString::number(port));
    DataBaseManager::checkDataBase();
    window = std::make_unique<QWidget>();
    // Tests measure layout against this fixed phone size of 320 x 568.
    window->setFixedSize(320, 568);
    tide::setBackgroundColor(window.get(), Qt::white);
    window->show();
    tide::setKeyWindow(window.get());
    QCoreApplication::processEvents();
}

void NavTest::TearDown()
{
    // Dismisses alerts one after another until none is current, so queued alerts go too.
    while (tide::AlertView *alert = tide::AlertView::current())
        alert->dismiss();
    tide::Animation::finishAll();
    window.reset();
    // Objects handed to deleteLater by the closing window are destroyed here, while the scheduler
    // and sandbox they may use still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tide::Scheduler::instance().setManual(false);
    sandbox.reset();
}

} // namespace navtest
