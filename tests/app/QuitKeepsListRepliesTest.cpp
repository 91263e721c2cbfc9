// A synced list's reply that has arrived when the program quits is read,
// its rows stored and its stamp kept before the program ends: the next
// start asks the portal only for what changed since, and fetches none of
// the list's bytes again.
//
// The program is a variant with a hook of the tests' (tests/held-reply/):
// its quit is asked while the site list's reply waits on the replies' lane,
// which reads it only once the event loop has ended.
#include "ProgramRuns.h"

#include "store/KeyStoreKeys.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tide;
using namespace programruns;

namespace {

// The site-list requests among the recorded ones, oldest first.
QList<QJsonObject> siteListRequests(const QJsonArray &requests)
{
    QList<QJsonObject> out;
    for (const QJsonValue &request : simtest::requestsWhere(requests, "methodName", "getweblist"))
        out << request.toObject();
    return out;
}

QString stampSent(const QJsonObject &request)
{
    return simtest::jsonObject(request["payload"].toString().toUtf8())["lastupdatetime"].toString();
}

// The rows the portal served in reply to the request, by id.
QMap<QString, QJsonObject> rowsServed(const QJsonObject &request)
{
    QMap<QString, QJsonObject> rows;
    for (const QJsonValue &row : simtest::jsonArray(request["reply"].toObject()["message"].toString().toUtf8()))
        rows.insert(row.toObject()["id"].toString(), row.toObject());
    return rows;
}

// The ids of the site list's rows in the program's database, sorted.
QStringList siteIdsStored(const QString &dataDir)
{
    QStringList ids;
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(dataDir + "/Documents/dataUsage.sqlite");
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "select id from websiteListTable", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                ids << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    ids.sort();
    return ids;
}

} // namespace

TEST_F(ProgramFiles, ASiteListReplyThatArrivedBeforeTheQuitIsStoredAndStampedAndNotFetchedAgain)
{
    // A login whose site list the portal refuses: nothing of it is stored.
    ASSERT_EQ(sim.addFault("getweblist=code:11"), QString());
    QString output;
    ASSERT_EQ(run("login", firstInstallScript() + "expect 今日已用\nquit\n", &output), 0) << output.toStdString();
    sim.control("DELETE", "/_sim/faults");
    ASSERT_EQ(keyStoreOf(dataDir(), "after the login").value(QString::fromLatin1(keys::websiteListLastUpdataTime)),
              QVariant());

    // The remembered start asks for the whole list; its reply has arrived
    // and waits to be read as the quit comes.
    qint64 mark = sim.requestMark();
    program = QStringLiteral("tide-held-reply");
    QProcess held;
    start(held, "held", "wait 600000\n");
    ASSERT_TRUE(held.waitForFinished(test::scaledMs(120000))) << "the program did not end";
    const QByteArray said = held.readAllStandardOutput() + held.readAllStandardError();
    // Its scenario, cut short by the quit, may say so in its status.
    EXPECT_EQ(held.exitStatus(), QProcess::NormalExit) << said.toStdString();
    ASSERT_TRUE(said.contains("held getweblist")) << said.toStdString();
    const QList<QJsonObject> fetched = siteListRequests(sim.requestsSince(mark));
    ASSERT_EQ(fetched.size(), 1);
    EXPECT_EQ(stampSent(fetched[0]), QString());
    const QMap<QString, QJsonObject> served = rowsServed(fetched[0]);
    ASSERT_FALSE(served.isEmpty());
    const QString serverTime = fetched[0]["reply"].toObject()["servertime"].toString();

    // Its rows are stored, and its stamp with them.
    EXPECT_EQ(siteIdsStored(dataDir()), served.keys());
    EXPECT_EQ(keyStoreOf(dataDir(), "after the quit").value(QString::fromLatin1(keys::websiteListLastUpdataTime)),
              QVariant(serverTime));

    // The next start sends that stamp and is served only what the portal
    // changed since (its scenario changes the list once served): none of
    // those rows again.
    mark = sim.requestMark();
    program = QStringLiteral("tide");
    ASSERT_EQ(run("next", "expect tab4\ntap tab3\nexpect 最常访问\nquit\n", &output), 0) << output.toStdString();
    const QList<QJsonObject> next = siteListRequests(sim.requestsSince(mark));
    ASSERT_FALSE(next.isEmpty());
    EXPECT_EQ(stampSent(next[0]), serverTime);
    QStringList servedAgain;
    for (const QJsonObject &request : next) {
        const QMap<QString, QJsonObject> rows = rowsServed(request);
        for (auto row = rows.begin(); row != rows.end(); ++row) {
            if (row.value() == served.value(row.key()))
                servedAgain << row.key();
        }
    }
    EXPECT_EQ(servedAgain, QStringList());
}
