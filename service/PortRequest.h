#pragma once
// The frame every portal request class is built on.
//
// A request class describes its request in a tide::PortRequest (operation,
// action and method, payload entries, the result-code test) and hands it two
// handlers: `accepted`, which turns the reply into records, stores what it
// keeps and calls the caller's success callback, and `failed`, which picks
// the caller's failure text. The frame does everything else, the same way
// for every request:
//
// Sending. "userKey" (the phone number) and "IDFA" (the device identifier)
// are read from the key store when the request is sent. The payload is the
// member's entries plus "usertel" (the "userKey" value, unless the member
// sets "usertel" itself): plain JSON on "up", JSON encrypted with the key
// text stored under "backKey" on "down". A "login" request sends the payload
// text the member made. The parameters go out as q0:in0 to q0:in3 (up, down:
// action, method, device identifier, payload; login: login kind, device
// identifier, payload) to the portal endpoint of the settings.
//
// Replying, in this order:
//  1. The reply is walked into its four values. No record, no code, or a code
//     that holds no number: a broken reply (failed, Kind::BrokenReply).
//  2. Code 21 in a request that renews the session (reloginOnSessionGone):
//     the session has gone. When the request was sent with a session key
//     that a re-login has since replaced, the session is new already. When
//     the re-login that was to renew the key the request was sent with has
//     failed since the request went out, that failure is the request's (as
//     below), and no other re-login starts for it; a request sent after the
//     failure may start one again (LoginIMSIPortModels::failureBefore).
//     Otherwise, while the login is remembered
//     (SessionKeys::hasRememberedLogin), the silent re-login by SIM identity
//     starts (LoginIMSIPortModels::renewSession), or the request joins the
//     one under way: one re-login however many requests meet code 21. Once
//     the session is new, a request that only reads (onlyReads) is sent once
//     more, with the new key, and its second reply goes through these steps
//     like any other, but for a second code 21, which is a refusal. A request
//     that changes something is never sent again: failed,
//     Kind::SessionRenewed, which the member's `failed` turns into
//     sessionRenewedText() itself, so that the user tries again. A re-login
//     that fails: failed, Kind::Transport with its error when it met no
//     reply, otherwise Kind::Refused with this reply (code 21); so too
//     without a remembered login.
//  3. The code test: "below 10" passes every code under 10 (also 0 and
//     negative codes), "equals 1" only 1. A code that fails it is a refusal
//     (failed, Kind::Refused, with the reply).
//  4. The message: decrypted with the key text stored under "backKey" on
//     "down", taken as it stands otherwise, and parsed as strict JSON (top
//     level an object or an array). A "down" message that does not decrypt,
//     or does not parse (unless the member takes unparsable messages: json
//     is then absent), or JSON of another shape than the member asks for,
//     is a broken reply. On "up" and "login" a message that does not parse
//     reaches the member (json absent), which decides. JSON that lacks what
//     the member needs (holdsWhatItNeeds: its list, its totals, its amounts)
//     is a broken reply too.
//  5. The server time is stored under "finallyTimes" (unless the member
//     keeps it), then `accepted` runs.
// A broken or refused reply stores nothing at all.
//
// Transport failure (no connection, time-out, HTTP status outside 2xx):
// logged as "error ..." (unless the member keeps quiet), then failed with
// Kind::Transport and the error.
//
// Exactly one of the two handlers runs per request (a request sent again
// after code 21 runs them once, for its second reply), but for a request of
// a login that has ended (endsWithItsLogin): a log-out, or a login by the
// user, between its sending and its reply, or while it waited for a
// re-login. Its reply, transport failure included, is dropped: nothing is
// stored, it starts no re-login, it is not sent again, and neither handler
// runs, for its pages belong to the account that is gone and nothing of it
// may show over the screens of the new state. The handlers run on the main
// thread; the request object is copied into the pending request, so the
// caller may let it go.
//
// Read beside the main thread (readsAside): steps 1, 3 and 4, and the
// member's readAside, run on a lane of the replies' own (one thread, so
// that replies are read in the order they came, platform/threads/AsideLane.h);
// step 2's re-login, the failure, step 5 and `accepted` then run on the main
// thread as above, `accepted` with what readAside made of the reply. For
// the replies whose reading would hold the main thread: the long synced
// lists (service/ListSyncRequest.h). The request counts as under way
// (HttpClient::pendingCount) until the main thread has had its reading. A
// reply that has arrived when the program quits is still read and
// concluded, `accepted` included, as the program ends
// (AsideLane::AtQuit::Finished): its bytes are not fetched again.
//
// A member in a few lines:
//
//     tide::PortRequest request = tide::PortRequest::down("CostAction", "getFees");
//     request.shape = tide::PortMessageShape::Object;
//     request.accepted = [success](const tide::PortReply &reply) {
//         ChargePortDatas record;
//         tide::readJsonMembers(record, *reply.json, tide::MissingMember::Absent, ...);
//         ... store, then success(record);
//     };
//     request.failed = [failure](const tide::PortFailure &) { failure("获取数据失败！"); };
//     request.send();
#include "platform/Text.h"
#include "platform/net/HttpClient.h"
#include "service/JsonValue.h"
#include "service/SOAPXMLData.h"
#include "service/SoapHelper.h"
#include "service/SoapService.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariantMap>
#include <any>
#include <functional>
#include <memory>
#include <optional>

// The callbacks of the request classes. A success callback receives the
// request's result (a record, a list of records or a text); a failure
// callback receives a text. Both run on the main thread.
template <class Result>
using PortSuccessBlock = std::function<void(const Result &)>;
using PortFailureBlock = std::function<void(const QString &)>;

namespace tide {

enum class PortOperation { Up, Down, Login };

// Which result codes a request accepts.
enum class PortCodeTest {
    BelowTen, // every code under 10
    EqualsOne, // code 1 only
};

// The JSON a request expects its message to hold.
enum class PortMessageShape { Any, Object, Array };

// An accepted reply, as the member's `accepted` handler gets it.
struct PortReply
{
    SOAPXMLData soap; // the four values as received (key, code, message, server time)
    int code = 0;     // the integer value of the code
    // The message as the request reads it: decrypted on "down", as received
    // on "up" and "login".
    Text message;
    // The parsed message, of the shape the request asks for. Absent only when
    // the message is not JSON, in "up" and "login" requests and in the "down"
    // requests that set takesUnparsableMessage.
    std::optional<JsonValue> json;
    // The "userKey" value when the request was sent.
    Text sentUserTel;
    // What the request's readAside made of the reply (empty without one).
    std::any read;
    // Read beside the main thread: keeps the request counted as under way
    // (HttpClient::ReplyHandling) for a member that hands the reply on to
    // another thread still; it keeps it until its last answer. Empty
    // otherwise.
    std::shared_ptr<HttpClient::ReplyHandling> handling;
};

// Why a request did not succeed, as the member's `failed` handler gets it.
struct PortFailure
{
    enum class Kind {
        Refused,     // the code failed the request's test; reply holds the four values
        BrokenReply, // not XML, no code, or a message that cannot be read (see step 4)
        Transport,   // no reply: connection, time-out, HTTP status
        // Code 21 in a request that changes something: the session was
        // renewed, the request not sent again (see step 2).
        SessionRenewed,
    };
    Kind kind = Kind::Transport;
    std::optional<SOAPXMLData> reply; // the parsed reply, when there was one
    SoapError error;                  // Transport only

    bool refused() const { return kind == Kind::Refused; }
    bool broken() const { return kind == Kind::BrokenReply; }
    bool transport() const { return kind == Kind::Transport; }
    bool sessionRenewed() const { return kind == Kind::SessionRenewed; }
    // The reply's message and code texts as they stand; "" when there are none.
    QString replyMessage() const;
    QString replyCode() const;
};

// What a request that passes the reply's own message on says instead when the
// reply is broken and carries no message worth showing.
QString unreadableReplyText();

// What a request that changes something says when its session had gone and
// was renewed: the user tries again (see step 2).
QString sessionRenewedText();

class PortRequest
{
public:
    // A "down" request: encrypted payload, re-login on code 21, codes below
    // 10 accepted, a message that does not decrypt or parse is a broken reply.
    static PortRequest down(const QString &action, const QString &method);
    // An "up" request: plain JSON payload, no re-login, codes below 10
    // accepted. A member that renews the session on code 21, or takes other
    // codes, sets reloginOnSessionGone (and onlyReads) and test itself.
    static PortRequest up(const QString &action, const QString &method);
    // A "login" request of the given login kind, sending the payload text
    // (already encrypted with the login key): no re-login, codes below 10.
    static PortRequest login(const QString &kind, const QString &payloadText);

    PortOperation operation = PortOperation::Down;
    QString action;      // in0: the action name, or the login kind
    QString method;      // in1 of "up" and "down"
    QVariantMap payload; // "up", "down": the member's entries ("usertel" is added)
    Text payloadText;    // "login": the payload as sent
    Text device;         // the device identifier sent; absent: "IDFA" of the key store

    bool reloginOnSessionGone = true; // code 21 starts the silent re-login
    // The request only reads, so that it may be sent once more after code 21
    // and the re-login. A request that changes something on the portal (an
    // order, a sign-in, the device report) leaves it false: it is never sent
    // twice.
    bool onlyReads = false;
    PortCodeTest test = PortCodeTest::BelowTen;
    PortMessageShape shape = PortMessageShape::Any;
    // "down" only: pass a message that decrypts but is not JSON on (json
    // absent) rather than failing with a broken reply. "up" and "login"
    // always pass such a message on.
    bool takesUnparsableMessage = false;
    // What the member needs of a message that parses (its list, its totals,
    // its amounts); a message without it is a broken reply, so that nothing
    // is stored or cleared. Not asked when the message does not parse.
    std::function<bool(const JsonValue &)> holdsWhatItNeeds;
    // The request is of the login in force when it is sent (it reads or
    // changes that subscriber's account): once a log-out or a login by the
    // user has ended that login (SessionKeys::loginInForce), its reply
    // changes nothing and neither handler runs (see above). False for what
    // is of the device or of the login screen rather than of an account
    // (the usage-statistics upload, the SMS code), and for the logins, which
    // each keep to their own.
    bool endsWithItsLogin = true;
    bool storesServerTime = true;   // store the server time under "finallyTimes"
    bool logsTransportError = true; // log "error ..." on a transport failure
    // The reply is read beside the main thread (see above); holdsWhatItNeeds
    // and readAside then run on the replies' lane, and may use only what is
    // safe from any thread.
    bool readsAside = false;
    // Run for a reply that passed every check, before `accepted`, which finds
    // what it returns in PortReply::read: the member's records read out of
    // the parsed message (json may be absent, see step 4). Beside the main
    // thread with readsAside, on it otherwise.
    std::function<std::any(const PortReply &)> readAside;

    std::function<void(const PortReply &)> accepted;
    std::function<void(const PortFailure &)> failed;

    // Posts the request; the handlers run later on the main thread.
    void send() const;

    // The parameters as they would be sent now, and the operation's name
    // ("up", "down", "login").
    SoapParameters parameters() const;
    QString operationName() const;

    // The reply side on its own, for a reply text that has arrived (send()
    // runs it; tests may call it directly). sentUserTel is passed on in the
    // PortReply.
    void handleReply(const QString &replyText, const Text &sentUserTel = std::nullopt) const;
    void handleTransportFailure(const SoapError &error) const;

    // Tests: runs on the replies' lane before each reply read there, with
    // the request's method (none: nothing is called).
    static void setAsideReadHookForTests(std::function<void(const QString &method)> hook);

    // The integer value of a result code, or no value when the text holds no
    // number (absent, empty, blank, no digits after the sign).
    static std::optional<int> resultCode(const Text &codeText);
    // Whether a code passes a test.
    static bool passes(PortCodeTest test, int code);

    // The key-store value the payload's "usertel" is taken from.
    static Text sessionUserTel();

private:
    // A reply as steps 1 to 4 (and readAside) left it; made on any thread.
    struct Reading;
    // The session key a "down" reply is decrypted with, as it is now.
    Text readingKey() const;
    Reading read(const QString &replyText, const Text &key) const;
    // On the main thread: the re-login, the failure, or step 5 and `accepted`.
    void conclude(Reading &reading, const Text &sentUserTel, std::shared_ptr<HttpClient::ReplyHandling> handling) const;
    void handleReplyAside(const QString &replyText, const Text &sentUserTel) const;
    void fail(PortFailure::Kind kind, const std::optional<SOAPXMLData> &reply) const;
    void handleSessionGone(const SOAPXMLData &reply) const;
    void goOnWithTheNewSession(const SOAPXMLData &reply) const;
    // Whether the login the request was sent under has ended (see
    // endsWithItsLogin).
    bool outlivedItsLogin() const;

    // What send() notes as the request goes out.
    struct Sent
    {
        quint64 login = 0;         // SessionKeys::loginInForce()
        Text sessionKey;           // "backKey"
        quint64 reLoginsEnded = 0; // LoginIMSIPortModels::endedSoFar()
    };
    std::optional<Sent> m_sent;
    bool m_sentAgain = false; // the second sending after code 21
};

// What replies must hold, for PortRequest::holdsWhatItNeeds. A member
// counts when it is there and not null.
// An object with every one of the members.
bool hasMembers(const JsonValue &json, const QList<QStringView> &keys);
// An object with at least one of the members.
bool hasAnyMember(const JsonValue &json, const QList<QStringView> &keys);
// A list of rows: an array (empty or not) whose every element is an object
// with every one of the members (the rows' keys).
bool isRowList(const JsonValue &json, const QList<QStringView> &keys = {});

// One record per element of a JSON array that is an object, in order; the
// fields are read with readJsonMembers. Not an array, or no such element:
// an empty list.
template <class Record, class... Setters>
QList<Record> jsonRecords(const JsonValue &array, MissingMember missing,
                          const JsonMemberBinding<Setters> &...bindings)
{
    QList<Record> records;
    for (const JsonValue &element : array.elements()) {
        if (!element.isObject())
            continue;
        Record record;
        readJsonMembers(record, element, missing, bindings...);
        records.append(std::move(record));
    }
    return records;
}

// A binding to a public data member, for records that keep their fields as
// members: jsonField(u"alluse", &UserFlowAll::allUseData). A tide::Text
// member keeps a missing value absent; a QString member gets "" for it
// (with MissingMember::NullText both get "(null)").
template <class Record>
auto jsonField(QStringView key, Text Record::*field)
{
    return jsonMember(key, [field](Record &record, const Text &value) { record.*field = value; });
}

template <class Record>
auto jsonField(QStringView key, QString Record::*field)
{
    return jsonMember(key, [field](Record &record, const Text &value) { record.*field = value.value_or(QString()); });
}

} // namespace tide
