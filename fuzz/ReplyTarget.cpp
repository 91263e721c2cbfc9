// Portal replies through the program's own request classes: the request goes
// out through the HTTP client, whose place a stand-in takes that answers with
// the input; the reply is walked, decrypted and parsed by the request frame,
// checked and stored by the class, in a private sandbox whose key store,
// keychain and database hold one accepted reply of every list and go back to
// that state before each input.
//
// Input: the first byte picks the request class, the second how the portal
// answers; the rest is what it answers:
//   '0' the reply's body as it stands (UTF-8)
//   '1' "key\ncode\ntime\nmessage": a reply the portal's way, the message
//       encrypted with the session key on "down" requests
//   '2' the same with the message left as it is
//   '3' the body as it stands, declared GBK
//   '4' the body with HTTP status 500
//   '5' no connection
//
// Properties:
// - a call runs at most one of its callbacks, once, and never before it has
//   returned;
// - a request goes out once, to the configured host (a second time only as
//   the silent re-login after code 21);
// - a call that fails stores and clears nothing: the database, the keychain
//   and the key store are as they were (the server time, and the login state
//   of a login, aside);
// - Base64, the cipher and the JSON of the messages round-trip.
#include "fuzz/FuzzSupport.h"

#include "platform/Settings.h"
#include "platform/disk/CredentialStore.h"
#include "platform/disk/DiskWriter.h"
#include "platform/net/HttpClient.h"
#include "platform/threads/Clock.h"
#include "service/ChargePortModels.h"
#include "service/EveryDayUsesModels.h"
#include "service/ExpendRankingModels.h"
#include "service/HistoryFlowPortModels.h"
#include "service/JsonValue.h"
#include "service/LoginIMSIPortModels.h"
#include "service/LoginPortModels.h"
#include "service/LoginSeverKeyModels.h"
#include "service/ManageFlowPortModels.h"
#include "service/ManageOrderPortModels.h"
#include "service/ModelStatuesPortModels.h"
#include "service/MyExpendRankPortModels.h"
#include "service/MyKeyChainHelper.h"
#include "service/MySpeadPoatModels.h"
#include "service/NSDataAES256.h"
#include "service/NavCardModelPortModels.h"
#include "service/NavCardSortPortModels.h"
#include "service/NavhotwordPortModels.h"
#include "service/OpinionPortModels.h"
#include "service/QIANSUSignInPortModels.h"
#include "service/RandomCodePortModels.h"
#include "service/RecommendNewFavorable.h"
#include "service/SearchModesPortModels.h"
#include "service/SoapHelper.h"
#include "service/SoapXmlParseHelper.h"
#include "service/UserFlowUsagePortModels.h"
#include "service/UserSignInInfoPortModels.h"
#include "service/WebSiteListPortModels.h"
#include "service/commitInvateCodePortModes.h"
#include "service/submitDeviceInfoPortMoels.h"
#include "service/uploadTokenPortModels.h"
#include "service/uploadUserActionPortModels.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/DataBaseManager.h"
#include "store/KeyStoreKeys.h"
#include "store/PropertyList.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <QTimer>
#include <sqlite3.h>

namespace tide::fuzz {

namespace {

// The tag that every finding of this target is reported under.
constexpr char kName[] = "reply";

// A function-local static, so that the back key stored by ReplyState and the key cipherHolds
// decrypts with are the same text. The round trip in cipherHolds is only meaningful because
// portalReply encrypts "down" messages with that stored back key.
const QString &sessionKey()
{
    static const QString key = QStringLiteral("Kq3vP9xZ2mL7wR4t");
    return key;
}
// The subscriber's values are stored in the key store and the keychain by ReplyState and passed
// again to the requests. The login requests therefore run with the same phone number the sandbox
// already holds.
const QString kPhone = QStringLiteral("13957121234");
const QString kDevice = QStringLiteral("6B1E3C9A-1111-2222-3333-9F8E7D6C5B4A");
const QString kImsi = QStringLiteral("460021571234567");

// ------------------------------------------------------ the request classes

// What the callbacks of one call saw.
struct Outcome
{
    // Counts of the callbacks run for one call. replyPathHolds reports a finding when their sum
    // exceeds one.
    int successes = 0;
    int failures = 0;
    // Set by run immediately after the request class's call has returned, so any callback that
    // runs while it is still false ran synchronously inside the call.
    bool returned = false;
    // Sticky: once a single callback has run early, it stays true whatever runs later.
    bool early = false;

    // Counts the callback and latches early if the call has not returned yet.
    void success()
    {
        ++successes;
        early = early || !returned;
    }
    void failure()
    {
        ++failures;
        early = early || !returned;
    }
};
using OutcomePtr = std::shared_ptr<Outcome>;

// The lambda holds the shared_ptr by value, so the Outcome stays alive as long as the request
// class keeps the block, even after run has returned. The result itself is ignored: only that a
// success arrived is counted.
template <class Result>
PortSuccessBlock<Result> succeeded(const OutcomePtr &o)
{
    return [o](const Result &) { o->success(); };
}

// The failure block of most classes takes one message; it is ignored and only counted.
PortFailureBlock failed(const OutcomePtr &o)
{
    return [o](const QString &) { o->failure(); };
}

// For classes whose success block carries two texts; it counts as a success.
PortTwoTextsBlock twoTexts(const OutcomePtr &o)
{
    return [o](const QString &, const QString &) { o->success(); };
}

// One request class the first input byte can pick. The name finds the populating entries and
// prefixes findings. The login flag lets a failed call change the login state and back key. Call
// starts the request with callbacks bound to the given Outcome.
struct RequestClass
{
    const char *name;
    bool login; // a failed login may forget the session (login state, session key)
    std::function<void(const OutcomePtr &)> call;
};

// The order is the first byte's meaning (modulo 32): add new ones at the end.
const QList<RequestClass> &requestClasses()
{
    // Built once, on first use. Its order fixes which byte selects which class, both here and in
    // replyRequestClasses.
    static const QList<RequestClass> all = {
        {"UserFlowUsagePortModels", false,
         [](const OutcomePtr &o) {
             // This class's failure block takes two texts, so it gets its own lambda rather than
             // failed().
             UserFlowUsagePortModels::userFlowUsageFlowWithSuccess(
                 succeeded<UserFlowAll>(o), [o](const QString &, const QString &) { o->failure(); }, 1);
         }},
        {"ChargePortModels", false,
         [](const OutcomePtr &o) { ChargePortModels::userWithSuccess(succeeded<ChargePortDatas>(o), failed(o)); }},
        {"HistoryFlowPortModels", false,
         [](const OutcomePtr &o) {
             HistoryFlowPortModels::historyFlowUsageFlowWithSuccess(succeeded<QList<HistoryMonthDatas>>(o), failed(o));
         }},
        {"EveryDayUsesModels", false,
         [](const OutcomePtr &o) {
             EveryDayUsesModels::EveryDayUsesWithSuccess(succeeded<QList<EveryDayFlowDatas>>(o), failed(o),
                                                         QStringLiteral("20261201"), QStringLiteral("20261214"));
         }},
        {"ManageFlowPortModels", false,
         [](const OutcomePtr &o) {
             ManageFlowPortModels::manageFlowWithSuccess(succeeded<ManageFlowPortModels::Groups>(o), failed(o));
         }},
        {"ManageOrderPortModels", false,
         [](const OutcomePtr &o) {
             ManageOrderPortModels::manageOrderFlowUsageCode(QStringLiteral("JYB5"), succeeded<QStringList>(o),
                                                             failed(o));
         }},
        {"RecommendNewFavorable", false,
         [](const OutcomePtr &o) {
             RecommendNewFavorable::recommendNewFavorableWithSuccess(
                 succeeded<QList<ManageDatasPort>>(o), failed(o),
                 {RecommendNewFavorable::updateTypeEntry(QStringLiteral("Y"))});
         }},
        {"WebSiteListPortModels", false,
         [](const OutcomePtr &o) {
             WebSiteListPortModels::WebSiteListWithSuccess(succeeded<QList<WebSiteListDatas>>(o), failed(o));
         }},
        {"SearchModesPortModels", false,
         [](const OutcomePtr &o) {
             SearchModesPortModels::SearchModesWithSuccess(succeeded<QList<SearchModesDatas>>(o), failed(o));
         }},
        {"NavhotwordPortModels", false,
         [](const OutcomePtr &o) {
             NavhotwordPortModels::NavhotwordWithSuccess(succeeded<QList<NavhotwordDatas>>(o), failed(o));
         }},
        {"NavCardModelPortModels", false,
         [](const OutcomePtr &o) {
             NavCardModelPortModels::NavCardModelWithSuccess(succeeded<QList<NavCardModelDatas>>(o), failed(o));
         }},
        {"NavCardSortPortModels", false,
         [](const OutcomePtr &o) {
             NavCardSortPortModels::NavCardSortWithSuccess(succeeded<QList<NavCardSortDatas>>(o), failed(o));
         }},
        {"UserSignInInfoPortModels", false,
         [](const OutcomePtr &o) { UserSignInInfoPortModels::UserSignInInfoWithSuccess(twoTexts(o), failed(o)); }},
        {"QIANSUSignInPortModels", false,
         [](const OutcomePtr &o) { QIANSUSignInPortModels::QIANSUSignInWithSuccess(twoTexts(o), failed(o)); }},
        {"ModelStatuesPortModels", false,
         [](const OutcomePtr &o) { ModelStatuesPortModels::ModelStatuesWithSuccess(twoTexts(o), failed(o)); }},
        {"MyExpendRankPortModels", false,
         [](const OutcomePtr &o) {
             MyExpendRankPortModels::MyExpendRanWithRankType(QStringLiteral("1"),
                                                             succeeded<QList<MyExpendRankDatas>>(o), failed(o));
         }},
        {"ExpendRankingModels", false,
         [](const OutcomePtr &o) {
             ExpendRankingModels::ExpendRankingeWithRankType(QStringLiteral("1"), QStringLiteral("0"),
                                                             QStringLiteral("10"),
                                                             succeeded<QList<expendRankDatas>>(o), failed(o));
         }},
        {"MySpeadPoatModels", false,
         [](const OutcomePtr &o) {
             MySpeadPoatModels::MySpeadWithBeginindex(QStringLiteral("0"), QStringLiteral("10"),
                                                      succeeded<QList<MySpreadDatas>>(o), failed(o));
         }},
        {"commitInvateCodePortModes", false,
         [](const OutcomePtr &o) {
             // This failure block takes a Text rather than a QString, hence the separate lambda.
             commitInvateCodePortModes::commitInvateCodeWithInvateCode(QStringLiteral("YZ2015"), succeeded<QString>(o),
                                                                       [o](const Text &) { o->failure(); });
         }},
        {"submitDeviceInfoPortMoels", false,
         [](const OutcomePtr &o) {
             submitDeviceInfoPortMoels::submitDeviceInfoWithFenBianLv(QStringLiteral("640.000000*1136.000000"),
                                                                      succeeded<QString>(o), failed(o));
         }},
        {"OpinionPortModels", false,
         [](const OutcomePtr &o) {
             // The request's text arguments are fixed, so an input varies only the reply, never
             // what is sent.
             OpinionPortModels::OpinionWithPhoneNumber(kPhone, QStringLiteral("1"), QStringLiteral("流量不准"),
                                                       succeeded<QString>(o), failed(o));
         }},
        {"uploadUserActionPortModels", false,
         [](const OutcomePtr &o) {
             const QVariantMap counter{{QStringLiteral("cfunid"), QStringLiteral("3")},
                                       {QStringLiteral("clicks"), QStringLiteral("2")},
                                       {QStringLiteral("ceneratedate"), QStringLiteral("2026-12-14")}};
             // A single action record in the shape the class uploads.
             uploadUserActionPortModels::uploadUserActionWithUserActionsArr({counter}, succeeded<QString>(o),
                                                                            failed(o));
         }},
        {"uploadTokenPortModels", false,
         [](const OutcomePtr &o) {
             uploadTokenPortModels::uploadTokenWithTokenData(QStringLiteral("<0a1b2c3d 4e5f6071>"),
                                                             succeeded<QString>(o), failed(o));
         }},
        {"RandomCodePortModels", false,
         [](const OutcomePtr &o) {
             RandomCodePortModels::randomCodeWithPhoneNumber(kPhone, succeeded<QString>(o), failed(o));
         }},
        {"LoginPortModels", true,
         [](const OutcomePtr &o) {
             LoginPortModels::loginWithPhoneNumber(kPhone, QStringLiteral("246810"), succeeded<QString>(o),
                                                   failed(o));
         }},
        {"LoginSeverKeyModels", true,
         [](const OutcomePtr &o) {
             LoginSeverKeyModels::loginWithPhoneNumber(kPhone, QStringLiteral("135790"), succeeded<QString>(o),
                                                       failed(o));
         }},
        {"LoginIMSIPortModels", true,
         [](const OutcomePtr &o) { LoginIMSIPortModels::loginIMSIWithSuccess(succeeded<QString>(o), failed(o)); }},
    };
    // Returned by reference; the static list lives for the whole run.
    return all;
}

// The byte is reduced modulo 32 first, then modulo the 27 classes listed. For example, byte 200
// gives 8 and then 8, SearchModesPortModels; byte 30 gives 30 and then 3, EveryDayUsesModels.
// Residues 27 to 31 wrap onto the first five classes.
const RequestClass &requestClassOf(uint8_t byte)
{
    const QList<RequestClass> &all = requestClasses();
    // at() is always in range, because the index is taken modulo the list's size.
    return all.at((byte % 32) % all.size());
}

// ------------------------------------------------------------ the replies

enum class Mode { Raw, Built, BuiltPlain, RawGbk, ServerError, NoConnection };

// Values go into the envelope through the program's own SOAP escaping, so input text such as '<'
// or '&' stays inside its element and is read back by the program's parser.
QString escaped(const QString &text)
{
    return SoapHelper::escapeValue(text);
}

// The operation of a request the program sent ("down", "up", "login"), or
// empty for a request that is not a portal envelope.
QString operationOf(const QByteArray &body)
{
    // Compiled once. captured(1) is empty when nothing matches, and the first matching tag in the
    // body decides the operation.
    static const QRegularExpression op(QStringLiteral("<q0:(down|up|login)>"));
    return op.match(QString::fromUtf8(body)).captured(1);
}

// The four values of "key\ncode\ntime\nmessage" (the message may hold
// newlines of its own).
QStringList valuesOf(const QByteArray &fields)
{
    // Only the first three newlines split; everything after the third belongs to the message.
    // Missing fields come out empty. For example, "k\n0" gives key "k", code "0", time "" and
    // message "", since after the second field at stands at the end.
    QStringList values;
    qsizetype at = 0;
    for (int i = 0; i < 3; ++i) {
        const qsizetype end = fields.indexOf('\n', at);
        values.append(QString::fromUtf8(fields.mid(at, end < 0 ? -1 : end - at)));
        at = end < 0 ? fields.size() : end + 1;
    }
    // There are always exactly four values, so at(3) in portalReply and replyPathHolds is in
    // range.
    values.append(QString::fromUtf8(fields.mid(at)));
    return values;
}

// The values as the portal answers the request.
QByteArray portalReply(const QString &operation, const QByteArray &fields, bool encrypt)
{
    const QStringList values = valuesOf(fields);
    const QString &key = values.at(0);
    const QString &code = values.at(1);
    const QString &time = values.at(2);
    QString message = values.at(3);
    // A request that is not a portal envelope gets the message bytes alone as its reply.
    if (operation.isEmpty())
        return message.toUtf8();
    // Only "down" replies carry an encrypted message. The key is whatever back key the key store
    // holds at that moment, so a re-login that replaces it is followed. When encryption yields
    // nothing, the plain message is sent instead.
    if (encrypt && operation == u"down") {
        const Text backKey = BVEncryptionKeyStore::stored(keys::backKey);
        if (const Text cipher = NSDataAES256::AES256EncryptWithPlainText(message, backKey.value_or(QString())))
            message = *cipher;
    }
    const QString ns = QStringLiteral("http://service.portal.yunze.example");
    // %1 names the response element after the operation, for example "downResponse". The
    // multi-argument arg() fills every placeholder in one pass, so a '%1' inside an escaped value
    // is not substituted again.
    return QStringLiteral("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                          "<ns1:%1Response xmlns:ns1=\"%2\"><ns1:out><ns1:key>%3</ns1:key><ns1:code>%4</ns1:code>"
                          "<ns1:message>%5</ns1:message><ns1:servertime>%6</ns1:servertime></ns1:out>"
                          "</ns1:%1Response></soap:Body></soap:Envelope>")
        .arg(operation, ns, escaped(key), escaped(code), escaped(message), escaped(time))
        .toUtf8();
}

// The closure copies mode and body and is asked once for each request sent. The built modes
// therefore shape each reply to that request's operation, including a re-login sent after the
// first request.
FakeNetwork::Responder responderFor(Mode mode, const QByteArray &body)
{
    return [mode, body](const FakeNetwork::Sent &sent) {
        CannedReply reply;
        reply.body = body;
        switch (mode) {
        case Mode::Built:
        case Mode::BuiltPlain:
            // Built encrypts "down" messages; BuiltPlain leaves them readable, which reaches the
            // program's handling of unencrypted text.
            reply.body = portalReply(operationOf(sent.body), body, mode == Mode::Built);
            break;
        case Mode::RawGbk:
            // The same bytes, declared GBK, so the client's charset decoding takes another path
            // than UTF-8.
            reply.contentType = "text/xml; charset=GBK";
            break;
        case Mode::ServerError:
            // The input body still comes with the error status, so error handling sees arbitrary
            // content.
            reply.status = 500;
            break;
        case Mode::NoConnection:
            // No body is delivered; the call must fail through the connection path alone.
            reply.connectionRefused = true;
            break;
        case Mode::Raw:
            break;
        }
        return reply;
    };
}

// ------------------------------------------- Base64, cipher and JSON alone

// Compact JSON of a parsed text reads back as the same value.
bool jsonHolds(const Text &text)
{
    // Text that is not JSON is not a finding; only what parses must round-trip.
    const auto json = JsonValue::parse(text);
    if (!json)
        return true;
    // Parsed values are compared rather than texts, so a difference in key order or spacing
    // between the input and the compact output does not count.
    return JsonValue::parse(Text(json->toJson())) == json
        || finding(kName, QStringLiteral("compact JSON reads back otherwise"));
}

// A message as a "down" reply carries it: Base64 and the cipher round-trip.
bool cipherHolds(const Text &message)
{
    // A message that is not Base64 ends the check without a finding.
    const auto data = NSDataAES256::dataWithBase64EncodedString(message);
    if (!data)
        return true;
    // Re-encoding gives the canonical form of the same bytes; decoding that form must give those
    // bytes again.
    const QString canonical = NSDataAES256::base64Encoding(*data);
    if (NSDataAES256::dataWithBase64EncodedString(canonical) != data)
        return finding(kName, QStringLiteral("Base64 reads back otherwise"));
    // Decrypting can fail on arbitrary data, for example on bad padding, and that is not a
    // finding.
    const Text plain = NSDataAES256::AES256DecryptWithCiphertext(message, sessionKey());
    if (!plain)
        return true;
    // CBC with a fixed key and vector: valid plain text encrypts back to the
    // very same bytes.
    if (NSDataAES256::AES256EncryptWithPlainText(*plain, sessionKey()) != canonical)
        return finding(kName, QStringLiteral("the cipher does not round-trip"));
    // The decrypted plain text is what the classes parse as JSON, so it goes through the same JSON
    // round trip.
    return jsonHolds(plain);
}

// The body is parsed as SOAP twice, through the byte overload and through the UTF-8 string
// overload. Each record found has its message checked both as JSON and as Base64 cipher text. The
// whole body is then tried as cipher text and as JSON.
bool codecsHold(const QByteArray &body)
{
    bool ok = true;
    for (const auto &record : {SoapXmlParseHelper::SoapMessageResultXml(body),
                               SoapXmlParseHelper::SoapMessageResultXml(QString::fromUtf8(body))}) {
        if (record)
            ok = jsonHolds(record->SOAPXMLDataMessage()) && cipherHolds(record->SOAPXMLDataMessage()) && ok;
    }
    // The whole body is also treated as a "down" message, which reaches the cipher with text that
    // has no envelope around it.
    ok = cipherHolds(QString::fromUtf8(body)) && ok;
    if (const auto json = JsonValue::parse(QByteArrayView(body)); json && JsonValue::parse(Text(json->toJson())) != json)
        ok = finding(kName, QStringLiteral("compact JSON of the body reads back otherwise"));
    return ok;
}

// ------------------------------------------------------- what is stored

struct Stored
{
    // One string per row, prefixed by its table, so that two states compare as plain lists.
    QStringList database;     // every row of every table
    // The raw bytes of the key store's file. They are parsed only when they differ, so that keys a
    // call may change can be set aside.
    QByteArray keyStore;      // the list's file
    // File path to contents, for every file under the keychain directory.
    std::map<QString, QByteArray> keychain;

    // The first difference to another state, leaving out key-store entries
    // a call may change whatever its outcome; empty when there is none.
    QString differenceTo(const Stored &other, const QStringList &mayChange) const
    {
        // value() gives an empty string past the end, so a row added or removed shows up as ""
        // becoming the row, or the row becoming "". Both sides are cut to 120 characters for the
        // report.
        if (database != other.database) {
            for (qsizetype i = 0; i < std::max(database.size(), other.database.size()); ++i) {
                const QString a = database.value(i);
                const QString b = other.database.value(i);
                if (a != b)
                    return QStringLiteral("the database: \"%1\" became \"%2\"").arg(a.left(120), b.left(120));
            }
        }
        if (keyStore != other.keyStore) {
            // A file that does not parse becomes an empty map, so an unreadable key store on one
            // side shows up as every key differing.
            QVariantMap a = PropertyList::parse(keyStore).value_or(QVariant()).toMap();
            QVariantMap b = PropertyList::parse(other.keyStore).value_or(QVariant()).toMap();
            for (const QString &key : mayChange) {
                a.remove(key);
                b.remove(key);
            }
            QString where;
            if (!sameValue(a, b, &where))
                return QStringLiteral("the key store at %1").arg(where);
        }
        // Copies, so the stored state itself is unchanged. Keychain entries are keyed by path, so
        // each may-change key is mapped through CredentialStore::itemPath before it is erased.
        auto x = keychain;
        auto y = other.keychain;
        for (const QString &key : mayChange) {
            x.erase(CredentialStore::itemPath(key));
            y.erase(CredentialStore::itemPath(key));
        }
        if (x != y) {
            // Walks only the other state's items, so an item present here but missing there falls
            // through to the generic report below.
            for (const auto &[path, bytes] : y) {
                if (!x.count(path) || x.at(path) != bytes)
                    return QStringLiteral("the keychain item %1").arg(QFileInfo(path).fileName());
            }
            return QStringLiteral("the keychain (an item went)");
        }
        return {};
    }
};

// Reads every row of every table straight from the file, independent of the program's own database
// code. A file that cannot be opened gives a single marker row, which differs from any opened
// database.
QStringList databaseRows(const QString &path)
{
    QStringList rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // sqlite3_close also releases a handle left by a failed open, and does nothing on null.
        sqlite3_close(db);
        return {QStringLiteral("(cannot be opened)")};
    }
    QStringList tables;
    sqlite3_stmt *st = nullptr;
    // Tables are listed by name, so the row list has the same order for the same content.
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &st, nullptr)
        == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            tables.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
    }
    sqlite3_finalize(st);
    for (const QString &table : tables) {
        // The table name is quoted so that names needing quotes still select.
        const QByteArray sql = "SELECT * FROM \"" + table.toUtf8() + "\"";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            // A table that cannot be read leaves a marker row and the rest are still read.
            rows.append(table + QStringLiteral(": (cannot be read)"));
            continue;
        }
        // There is no ORDER BY, so rows compare in the order SQLite returns them for each table.
        while (sqlite3_step(st) == SQLITE_ROW) {
            QString row = table + u':';
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                row += u'|';
                if (sqlite3_column_type(st, c) == SQLITE_NULL)
                    row += QStringLiteral("NULL");
                else
                    row += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
            }
            rows.append(row);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

// The key store and the keychain as they are now; the database too unless
// left out.
Stored storedNow(const QString &keychainDir, bool withDatabase = true)
{
    // The files as the writes queued so far leave them.
    DiskWriter::flush();
    // The write queue is flushed first, otherwise a write the program has queued but not yet made
    // would be missed and seen only in a later snapshot.
    Stored s;
    // The database is skipped for the snapshot taken right after a call has returned, where only
    // the key store and keychain are compared.
    if (withDatabase)
        s.database = databaseRows(DataBaseManager::dataBaseFilePath());
    QFile list(BVEncryptionKeyStore::plistPath());
    // A missing key store file leaves empty bytes.
    if (list.open(QIODevice::ReadOnly))
        s.keyStore = list.readAll();
    // Hidden files and subdirectories are included, so every item the keychain writes is seen.
    QDirIterator it(keychainDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            s.keychain[file.fileName()] = file.readAll();
    }
    return s;
}

// ------------------------------------------------------------- one call

struct Call
{
    // Shared with the callbacks, which may still count after run has built its result.
    OutcomePtr outcome = std::make_shared<Outcome>();
    // Only this call's requests, because run clears the network's record first.
    QList<FakeNetwork::Sent> sent;
    // The key store and keychain once the call has returned: what a call
    // keeps whatever the outcome (the phone number of a login, its key) is
    // stored by then.
    Stored returned;
};

// Lets the event loop wait for the replies read beside the main thread (the
// synced lists': read on the replies' lane, their rows stored on the
// store's thread), whose handling answers through it; false when one is
// still under way after a long while.
bool waitForRepliesAside()
{
    // Thirty seconds at most. The return value tells whether every reply read aside has been
    // handled.
    QDeadlineTimer deadline(30000);
    QTimer wake;
    // The 10 ms ticks wake processEvents, which waits for more events, so the pending count is
    // checked again even when nothing else arrives.
    wake.start(10);
    while (HttpClient::pendingCount() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return HttpClient::pendingCount() == 0;
}

Call run(FakeNetwork &network, const RequestClass &cls, const QString &keychainDir)
{
    // Clears what earlier calls sent, so the count checked in replyPathHolds covers this call
    // only.
    network.clear();
    Call call;
    cls.call(call.outcome);
    // Set immediately after the call returns; a callback seen before this point is marked early.
    call.outcome->returned = true;
    // Taken before any reply is handled. What a call stores on its own, whatever its outcome, is
    // thus part of the baseline against which a failed call is compared.
    call.returned = storedNow(keychainDir, false);
    // idle persists across rounds and rises on each check of settle's condition while no callback
    // has run. A call that never answers therefore ends after more than four idle checks.
    int idle = 0;
    const auto busy = [&network] { return network.pending() > 0 || HttpClient::pendingCount() > 0; };
    // A reply read aside may lead on to another request (the re-login after
    // code 21, the request sent again), answered on the event loop in turn.
    for (int round = 0; round < 16; ++round) {
        waitForRepliesAside();
        // Waits until nothing is pending and either a callback has run or the idle checks are used
        // up.
        settle([&] { return !busy() && (call.outcome->successes + call.outcome->failures > 0 || ++idle > 4); });
        // Still busy means a reply led to another request; at most 16 rounds are taken.
        if (!busy())
            break;
    }
    // Copied after all rounds, so it includes a re-login and any request sent again.
    call.sent = network.sent();
    return call;
}

// The sandbox every input starts from: a subscriber logged in, and one
// accepted reply of every list stored.
struct ReplyState
{
    // Runs once, as the static in replyPathHolds. It builds the logged-in sandbox and then stores
    // one accepted reply of each populating list through the real classes.
    ReplyState()
    {
        // Pinned before anything is stored, so stored times match those every input later starts
        // from.
        pinClock();
        BVEncryptionKeyStore::store(kPhone, keys::userKey);
        BVEncryptionKeyStore::store(kDevice, keys::IDFA);
        // The back key is the session key, so the built "down" replies used here decrypt with it.
        BVEncryptionKeyStore::store(sessionKey(), keys::backKey);
        BVEncryptionKeyStore::store(kImsi, keys::imisKey);
        BVEncryptionKeyStore::store(QStringLiteral("1"), keys::loginState);
        MyKeyChainHelper::saveValue(kPhone, QString::fromLatin1(keychain::usename));
        MyKeyChainHelper::saveValue(kImsi, QString::fromLatin1(keychain::imes));
        MyKeyChainHelper::saveValue(kDevice, QString::fromLatin1(keychain::idfa));
        // The database must exist before the lists' rows can be stored in it.
        DataBaseManager::checkDataBase();
        for (const auto &entry : populating()) {
            const char *name = entry.first;
            const QByteArray &fields = entry.second;
            // Each populating name is one of requestClasses' names, so the search finds an entry.
            const auto cls = std::find_if(requestClasses().cbegin(), requestClasses().cend(),
                                          [name](const RequestClass &c) { return qstrcmp(c.name, name) == 0; });
            // Built mode, so each reply is encrypted as the program expects.
            network.answerWith(responderFor(Mode::Built, fields));
            const Call call = run(network, *cls, sandbox.root() + QStringLiteral("/keychain"));
            // Anything other than exactly one success means the sandbox would not hold the
            // expected lists, so the run stops at once instead of fuzzing from a wrong state.
            if (call.outcome->successes != 1) {
                std::fprintf(stderr, "fuzz_reply: %s does not take its accepted reply; the stand-in client is "
                                     "not reached\n", name);
                std::abort();
            }
        }
        // Keeps the populated sandbox as the state restore() brings back before each input.
        sandbox.keep();
        // The full state after population, database included; failed calls are later compared with
        // its database rows.
        kept = storedNow(sandbox.root() + QStringLiteral("/keychain"));
    }

    // The time the stored replies are of; every input starts at it.
    static void pinClock()
    {
        // The zone is set before the time, so the time is taken in that zone.
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        Clock::setNow(QDateTime(QDate(2026, 12, 14), QTime(10, 0), QTimeZone("Asia/Shanghai")));
    }

    static QList<std::pair<const char *, QByteArray>> populating()
    {
        // Each entry's fields start with a newline, giving an empty key, then a code and a server
        // time; the JSON message of the list follows. t uses code 1 and t0 code 0.
        const QByteArray t = "\n1\n2026-12-14 09:00:00\n";
        const QByteArray t0 = "\n0\n2026-12-14 09:00:00\n";
        return {
            {"UserFlowUsagePortModels",
             t0 + R"({"alluse":"1024","hasuse":"300","paybegintime":"2026-12-01","payendtime":"2026-12-31",)"
                  R"("remainuse":"724","time":"2026-12-14 09:00:00","todayuse":"12","unit":"MB","pitems":[)"
                  R"({"type":"0","scope":"1","id":"1","name":"国内流量","alluse":"1024","hasuse":"300",)"
                  R"("remainuse":"724","unit":"MB","begintime":"2026-12-01","endtime":"2026-12-31","remark":"",)"
                  R"("enable":"1"},{"type":"20","alluse":"100","hasuse":"3"}]})"},
            {"HistoryFlowPortModels",
             t0 + R"([{"month":"202612","alluse":"1024","hasuse":"300","remainuse":"724","unit":"MB"},)"
                  R"({"month":"202611","alluse":"1024","hasuse":"1000","remainuse":"24","unit":"MB"}])"},
            {"EveryDayUsesModels",
             t0 + R"([{"billday":"20261213","totalres":"51200","idleres":"0","busyres":"51200","freeres":"0",)"
                  R"("billres":"51200","gjres":"0","sjres":"0","snres":"51200"}])"},
            {"ManageFlowPortModels",
             t0 + R"([{"code":"JYB5","name":"5元100M加油包","type":"2","typename":"加油包","groupid":"1",)"
                  R"("groupname":"流量加油包","price":"5","gamount":"100","scope":"2","hotlevel":"0","sequence":"1",)"
                  R"("note":"当月有效","flag":"1","image":"","efftime":"立即生效","exptime":"2026-12-31 23:59:59",)"
                  R"("period":"当月有效","releasedate":"2015-05-20 10:00:00","repeated":"1"}])"},
            {"RecommendNewFavorable",
             t0 + R"([{"actiontype":"0","area":"0571","begindate":"2026年12月01日","cancelcode":"QX1",)"
                  R"("enddate":"2027年01月31日","hotlevel":"1","ordercode":"JYB5","orderway":"0","pcode":"HD1",)"
                  R"("pdesc":"<p>优惠</p>","picaddress":"","pname":"流量节","province":"浙江","ptype":"Y",)"
                  R"("release":"1","releasedate":"2026-12-01 10:00:00","sequencing":"9","smallpicaddress":"",)"
                  R"("stateflag":"1","subname":"10元得300M","packagename":"流量节"}])"},
            {"WebSiteListPortModels",
             t + R"([{"id":"101","type":"1","title":"新闻","image":"","tips":"","url":"http://127.0.0.1/n",)"
                 R"("hotlevel":"1","expand":"0","parent_id":"0","level":"1","indexData":"1",)"
                 R"("releasedate":"2015-05-01 08:00:00","actiontype":"0"}])"},
            {"SearchModesPortModels",
             t + R"([{"id":"1","searchname":"网页","acoloricon":"","multicolour":"","searchurl":"http://127.0.0.1/s?wd=",)"
                 R"("type":"1","sequence":"1","viewstate":"1","releasedate":"2015-05-01 08:00:00","actiontype":"0"}])"},
            {"NavhotwordPortModels",
             t + R"([{"id":"1","hotword":"放假安排","keyinfo":"放假安排","url":"","hotlevel":"10","hottype":"1",)"
                 R"("hottypevalue":"","releasedate":"2015-06-01 07:00:00","searchtype":"1","actiontype":"0"}])"},
            {"NavCardModelPortModels",
             t + R"([{"id":"1000","mtype":"0","typename":"小说","viewtype":"0","sequence":"1","name":"星河",)"
                 R"("subtitle":"连载中","linkurl":"http://127.0.0.1/c","imageurl":"","isapp":"0","downnum":"0",)"
                 R"("viewstate":"1","releasedate":"2015-06-01 07:00:00","actiontype":"0"}])"},
            {"NavCardSortPortModels", t + R"([{"cardid":"7","cardname":"热门网站","seq":"1"}])"},
            {"UserSignInInfoPortModels", t + R"({"issign":"0","monthsignnum":3})"},
        };
    }

    // The directory the key store, the keychain and the database live in for every input.
    FuzzSandbox sandbox;
    FakeNetwork network;
    // The populated state; only its database rows are used as a baseline.
    Stored kept;
};

} // namespace

// Maps a byte exactly as replyPathHolds does, so seeds can be named by the class they select.
QString replyRequestClassOf(uint8_t byte)
{
    return QString::fromLatin1(requestClassOf(byte).name);
}

// In table order, so the i-th name is the class that byte i selects, for i below 27.
QStringList replyRequestClasses()
{
    QStringList names;
    for (const RequestClass &cls : requestClasses())
        names.append(QString::fromLatin1(cls.name));
    return names;
}

bool replyPathHolds(const uint8_t *data, size_t size)
{
    // Both selector bytes are needed; a shorter input holds trivially.
    if (size < 2)
        return true;
    // The first input pays for populating the sandbox; later inputs reuse it.
    static ReplyState state;
    // Restored before entering the sandbox, so every input starts from the populated state,
    // whatever the previous one stored or cleared.
    state.sandbox.restore();
    state.sandbox.enter();
    state.network.enter();
    // Pinned again, since the previous input may have moved the clock, and stored replies are
    // judged against this time.
    ReplyState::pinClock();

    const RequestClass &cls = requestClassOf(data[0]);
    // data[1] modulo 6 picks the mode; for example 9 gives 3, RawGbk.
    const Mode mode = Mode(data[1] % 6);
    const QByteArray body(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    state.network.answerWith(responderFor(mode, body));

    // The codec checks run only on raw bodies, where the input is the whole reply text. For built
    // bodies the message is checked at the end.
    bool ok = mode == Mode::Raw || mode == Mode::RawGbk ? codecsHold(body) : true;
    const QString keychainDir = state.sandbox.root() + QStringLiteral("/keychain");
    const Call call = run(state.network, cls, keychainDir);
    const Outcome &o = *call.outcome;
    const QString who = QString::fromLatin1(cls.name) + QStringLiteral(": ");
    // Reported but not returned early, so the remaining properties are still checked for this
    // input.
    if (o.successes + o.failures > 1)
        ok = finding(kName, who + QStringLiteral("more than one callback for one call"),
                     QStringLiteral("%1 successes, %2 failures").arg(o.successes).arg(o.failures));
    if (o.early)
        ok = finding(kName, who + QStringLiteral("a callback ran before the call returned"));

    // Requests may go to the portal host, or to the push token host for the request that uses it.
    const QString portalHost = Settings::instance().portalUrl().host();
    const QString pushHost = Settings::instance().pushTokenUrl().host();
    for (qsizetype i = 0; i < call.sent.size(); ++i) {
        const FakeNetwork::Sent &sent = call.sent.at(i);
        // A login as the second request is allowed, as the silent re-login. Any other second
        // request, or any third one, counts as sending more than once.
        const bool relogin = i == 1 && operationOf(sent.body) == u"login";
        if (i > 0 && !relogin) {
            ok = finding(kName, who + QStringLiteral("the request went out more than once"),
                         QString::number(call.sent.size()));
            // One report is enough; the remaining requests are not looked at.
            break;
        }
        if (sent.url.host() != portalHost && sent.url.host() != pushHost)
            ok = finding(kName, who + QStringLiteral("a request went to another host"));
    }
    if (call.sent.isEmpty())
        ok = finding(kName, who + QStringLiteral("nothing was sent"));

    // Only a failed call must leave the stored state untouched; a successful call may store
    // whatever it got.
    if (o.failures > 0) {
        // This key store entry may change on any call, failed or not.
        QStringList mayChange = {QString::fromLatin1(keys::finallyTimes)};
        if (cls.login)
            mayChange += {QString::fromLatin1(keys::loginState), QString::fromLatin1(keys::backKey)};
        // The baseline is the key store and keychain as they stood when the call returned, with
        // the database rows of the populated sandbox that restore brought back.
        Stored before = call.returned;
        before.database = state.kept.database;
        const QString difference = before.differenceTo(storedNow(keychainDir), mayChange);
        if (!difference.isEmpty())
            ok = finding(kName, who + QStringLiteral("a failed call changed what is stored"), difference);
    }
    // For built replies, the message field of the input must pass the JSON round trip too.
    if (mode == Mode::Built || mode == Mode::BuiltPlain)
        ok = jsonHolds(valuesOf(body).at(3)) && ok;
    // false when any property failed; each failure was already reported through finding.
    return ok;
}

} // namespace tide::fuzz
