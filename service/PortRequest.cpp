/*
 * Carries one portal call from its parameters to a callback. send builds the SOAP parameters: a
 * login's three inputs, an up call's plain JSON, or a down call's JSON encrypted under the session
 * key. It posts them and hands the reply to read, which parses the envelope, tests the code,
 * decrypts and parses the message, and checks its shape. conclude maps that outcome to accepted or
 * failed. A code 21 on a request that allows it goes through handleSessionGone, which reuses a
 * re-login already done or failed, or starts one, and then sends read-only requests again once. A
 * request whose login has ended since it went out drops its reply.
 */
#include "service/PortRequest.h"

#include "platform/Settings.h"
#include "platform/disk/InjectedHook.h"
#include "platform/threads/AsideLane.h"
#include "service/LogCategories.h"
#include "service/LoginIMSIPortModels.h"
#include "service/NSDataAES256.h"
#include "service/SessionKeys.h"
#include "service/SoapCreateJSON.h"
#include "service/SoapXmlParseHelper.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

#include <QDebug>
#include <memory>

namespace tide {

namespace {

// Where the replies of the requests that read them aside are read.
AsideLane &repliesLane()
{
    // Never destroyed: its thread may outlive every static object.
    static auto *lane = new AsideLane(1);
    return *lane;
}

InjectedHook<void(const QString &)> &asideReadHook()
{
    static auto *hook = new InjectedHook<void(const QString &)>;
    return *hook;
}

bool hasShape(const JsonValue &json, PortMessageShape shape)
{
    switch (shape) {
    case PortMessageShape::Object:
        // Any matches every value, scalars included.
        return json.isObject();
    case PortMessageShape::Array:
        return json.isArray();
    case PortMessageShape::Any:
        break;
    }
    return true;
}

} // namespace

bool hasMembers(const JsonValue &json, const QList<QStringView> &keys)
{
    // Only an object can hold members; with no keys, any object passes. A key counts only when
    // memberText finds text for it.
    if (!json.isObject())
        return false;
    for (const QStringView key : keys)
        if (!json.memberText(key))
            return false;
    return true;
}

bool hasAnyMember(const JsonValue &json, const QList<QStringView> &keys)
{
    // True at the first key with text; an empty key list gives false.
    for (const QStringView key : keys)
        if (json.memberText(key))
            return true;
    return false;
}

bool isRowList(const JsonValue &json, const QList<QStringView> &keys)
{
    if (!json.isArray())
        return false;
    // An empty array passes; a single row without all the keys fails the whole list.
    for (const JsonValue &row : json.elements())
        if (!hasMembers(row, keys))
            return false;
    return true;
}

QString PortFailure::replyMessage() const
{
    // Gives empty text both when there is no reply and when the reply lacks the member.
    return reply ? reply->SOAPXMLDataMessage().value_or(QString()) : QString();
}

QString PortFailure::replyCode() const
{
    return reply ? reply->SOAPXMLDataCode().value_or(QString()) : QString();
}

QString unreadableReplyText()
{
    return QStringLiteral("服务器返回的数据有误，请稍后再试！");
}

QString sessionRenewedText()
{
    return QStringLiteral("登录已更新，请重试。");
}

PortRequest PortRequest::down(const QString &action, const QString &method)
{
    PortRequest request;
    request.operation = PortOperation::Down;
    request.action = action;
    request.method = method;
    // Down requests renew the session on code 21 by default; up requests must opt in, as the card
    // list does.
    request.reloginOnSessionGone = true;
    return request;
}

PortRequest PortRequest::up(const QString &action, const QString &method)
{
    PortRequest request;
    request.operation = PortOperation::Up;
    request.action = action;
    request.method = method;
    request.reloginOnSessionGone = false;
    return request;
}

PortRequest PortRequest::login(const QString &kind, const QString &payloadText)
{
    PortRequest request;
    request.operation = PortOperation::Login;
    request.action = kind;
    request.payloadText = payloadText;
    request.reloginOnSessionGone = false;
    // Each login keeps to its own (service/LoginIMSIPortModels.h,
    // service/InteractiveLogin.h).
    request.endsWithItsLogin = false;
    return request;
}

QString PortRequest::operationName() const
{
    switch (operation) {
    case PortOperation::Up:
        return QStringLiteral("up");
    case PortOperation::Login:
        return QStringLiteral("login");
    case PortOperation::Down:
        break;
    }
    return QStringLiteral("down");
}

Text PortRequest::sessionUserTel()
{
    return BVEncryptionKeyStore::stored(keys::userKey);
}

SoapParameters PortRequest::parameters() const
{
    // An identifier the key store lacks goes out empty; the portal refuses it.
    const QString deviceId = device ? *device : BVEncryptionKeyStore::stored(keys::IDFA).value_or(QString());
    // A login sends three inputs with its payload text unchanged; every other call sends four, the
    // method included.
    if (operation == PortOperation::Login)
        return {{QStringLiteral("q0:in0"), action},
                {QStringLiteral("q0:in1"), deviceId},
                {QStringLiteral("q0:in2"), payloadText.value_or(QString())}};

    QVariantMap entries = payload;
    // A caller's own "usertel" wins. Otherwise the stored user key goes in, or a null variant when
    // none is stored.
    if (!entries.contains(QStringLiteral("usertel"))) {
        const Text userTel = sessionUserTel();
        entries.insert(QStringLiteral("usertel"), userTel ? QVariant(*userTel) : QVariant());
    }
    // Up messages go out as plain JSON; down messages are encrypted with the stored "backKey".
    const QString text = operation == PortOperation::Up
        ? SoapCreateJSON::createMessageJSON(entries)
        : SoapCreateJSON::createMessageJSON(entries, BVEncryptionKeyStore::stored(keys::backKey));
    return {{QStringLiteral("q0:in0"), action},
            {QStringLiteral("q0:in1"), method},
            {QStringLiteral("q0:in2"), deviceId},
            {QStringLiteral("q0:in3"), text}};
}

void PortRequest::send() const
{
    // Read before sending, so the reply can tell whose request it was even if the account changes
    // meanwhile.
    const Text sentUserTel = sessionUserTel();
    const QString requestText = SoapHelper::arrayToDefaultSoapMessage(parameters(), operationName());
    // The reply callbacks hold this copy; m_sent is set only on the copy, never on the caller's
    // object.
    auto self = std::make_shared<PortRequest>(*this);
    // A record, taken at sending, of the login in force, the session key and the re-logins ended
    // so far. outlivedItsLogin and handleSessionGone compare against it.
    self->m_sent = Sent{SessionKeys::loginInForce(), BVEncryptionKeyStore::stored(keys::backKey),
                        LoginIMSIPortModels::endedSoFar()};
    SoapService service;
    service.setPostUrl(Settings::instance().portalUrl().toString());
    service.PostAsync(
        requestText,
        [self, sentUserTel](const QString &reply) {
            if (self->readsAside)
                self->handleReplyAside(reply, sentUserTel);
            else
                self->handleReply(reply, sentUserTel);
        },
        [self](const SoapError &error) { self->handleTransportFailure(error); });
}

std::optional<int> PortRequest::resultCode(const Text &codeText)
{
    if (!codeText)
        return std::nullopt;
    const QString &text = *codeText;
    qsizetype i = 0;
    // Only a text whose first character after leading spaces and an optional sign is a digit
    // reaches intValue. "", "-" and "abc" give no code, and the reply counts as broken.
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    if (i >= text.size() || text.at(i) < u'0' || text.at(i) > u'9')
        return std::nullopt;
    return intValue(text);
}

bool PortRequest::passes(PortCodeTest test, int code)
{
    // EqualsOne accepts 1 alone. The other test accepts any code below 10, negatives included: 0
    // and 9 pass, 10 fails.
    return test == PortCodeTest::EqualsOne ? code == 1 : code < 10;
}

void PortRequest::fail(PortFailure::Kind kind, const std::optional<SOAPXMLData> &reply) const
{
    PortFailure failure;
    failure.kind = kind;
    failure.reply = reply;
    if (failed)
        failed(failure);
}

struct PortRequest::Reading
{
    // Broken is the default, so every early return in read yields a broken reply.
    enum class Outcome { Broken, SessionGone, Refused, Accepted };
    Outcome outcome = Outcome::Broken;
    std::optional<SOAPXMLData> soap;
    PortReply reply; // Accepted: all but what the main thread adds
};

Text PortRequest::readingKey() const
{
    // Only down replies are encrypted. The key is read before an aside read starts, so the lane
    // receives it as a value.
    return operation == PortOperation::Down ? BVEncryptionKeyStore::stored(keys::backKey) : Text();
}

PortRequest::Reading PortRequest::read(const QString &replyText, const Text &key) const
{
    using Outcome = Reading::Outcome;
    Reading reading;
    reading.soap = SoapXmlParseHelper::SoapMessageResultXml(replyText);
    const std::optional<int> code = reading.soap ? resultCode(reading.soap->SOAPXMLDataCode()) : std::nullopt;
    if (!code)
        return reading;
    // m_sentAgain stops a loop: a resent request that meets 21 again goes on to the code test, and
    // both tests refuse 21.
    if (reloginOnSessionGone && *code == 21 && !m_sentAgain) {
        reading.outcome = Outcome::SessionGone;
        return reading;
    }
    if (!passes(test, *code)) {
        reading.outcome = Outcome::Refused;
        return reading;
    }

    PortReply &reply = reading.reply;
    reply.soap = *reading.soap;
    reply.code = *code;
    if (operation == PortOperation::Down) {
        // Without a stored key the message stays absent, and the reply is broken.
        if (key)
            reply.message = NSDataAES256::AES256DecryptWithCiphertext(reading.soap->SOAPXMLDataMessage(), *key);
        if (!reply.message)
            return reading;
    } else {
        reply.message = reading.soap->SOAPXMLDataMessage();
    }
    reply.json = JsonValue::parse(reply.message);
    // The shape and content checks apply only to a message that parsed; an unparsed one is
    // rejected here only for down requests that do not take it.
    if (reply.json && !hasShape(*reply.json, shape))
        return reading;
    if (!reply.json && operation == PortOperation::Down && !takesUnparsableMessage)
        return reading;
    if (reply.json && holdsWhatItNeeds && !holdsWhatItNeeds(*reply.json))
        return reading;
    // Runs inside read, so for a request read aside it runs on the lane before conclude.
    if (readAside)
        reply.read = readAside(reply);
    reading.outcome = Outcome::Accepted;
    return reading;
}

bool PortRequest::outlivedItsLogin() const
{
    // Only a request marked endsWithItsLogin that has been sent can outlive its login; logins set
    // the mark off.
    return endsWithItsLogin && m_sent && m_sent->login != SessionKeys::loginInForce();
}

void PortRequest::conclude(Reading &reading, const Text &sentUserTel,
                           std::shared_ptr<HttpClient::ReplyHandling> handling) const
{
    // The user has logged out or in since: the reply is of an account no
    // longer shown, and whatever it says changes nothing.
    if (outlivedItsLogin())
        return;
    switch (reading.outcome) {
    case Reading::Outcome::Broken:
        fail(PortFailure::Kind::BrokenReply, reading.soap);
        return;
    case Reading::Outcome::SessionGone:
        handleSessionGone(*reading.soap);
        return;
    case Reading::Outcome::Refused:
        fail(PortFailure::Kind::Refused, reading.soap);
        return;
    case Reading::Outcome::Accepted:
        break;
    }
    reading.reply.sentUserTel = sentUserTel;
    reading.reply.handling = std::move(handling);
    // The reply's server time is stored under "finallyTimes" only for requests that ask, and only
    // once the reply is accepted.
    if (storesServerTime)
        BVEncryptionKeyStore::store(reading.soap->SOAPXMLDataServertime(), keys::finallyTimes);
    if (accepted)
        accepted(reading.reply);
}

void PortRequest::handleReply(const QString &replyText, const Text &sentUserTel) const
{
    Reading reading = read(replyText, readingKey());
    conclude(reading, sentUserTel, nullptr);
}

void PortRequest::handleReplyAside(const QString &replyText, const Text &sentUserTel) const
{
    auto handling = std::make_shared<HttpClient::ReplyHandling>();
    // The lane works on its own const copy of the request.
    auto self = std::make_shared<const PortRequest>(*this);
    // A reply that has arrived is paid for: the program's end reads and
    // concludes it rather than have the next start fetch it again.
    repliesLane().run(
        [self, replyText, key = readingKey(), sentUserTel, handling]() -> AsideLane::Answer {
            // The test hook, when set, sees the method name before the reply is read.
            if (const auto hook = asideReadHook().get())
                (*hook)(self->method);
            auto reading = std::make_shared<Reading>(self->read(replyText, key));
            // The lane runs read, and the step returned here runs conclude with the same reply
            // handling.
            return [self, reading, sentUserTel, handling] { self->conclude(*reading, sentUserTel, handling); };
        },
        AsideLane::AtQuit::Finished);
}

void PortRequest::setAsideReadHookForTests(std::function<void(const QString &method)> hook)
{
    asideReadHook().set(std::move(hook));
}

void PortRequest::handleSessionGone(const SOAPXMLData &reply) const
{
    using Outcome = LoginIMSIPortModels::Outcome;
    // What the request does once the re-login that renews its session has
    // ended.
    const auto afterReLogin = [](const PortRequest &self, const SOAPXMLData &reply, const Outcome &outcome) {
        // A log-out or a login since has ended the request's login too:
        // nothing of it goes on.
        if (outcome.ended)
            return;
        if (outcome.loggedIn)
            self.goOnWithTheNewSession(reply);
        else if (outcome.transportError)
            self.handleTransportFailure(*outcome.transportError);
        else
            self.fail(PortFailure::Kind::Refused, reply);
    };
    // A re-login since the request went out has made the session new
    // already.
    if (m_sent && BVEncryptionKeyStore::stored(keys::backKey) != m_sent->sessionKey && SessionKeys::hasSession()) {
        goOnWithTheNewSession(reply);
        return;
    }
    // The re-login that was to renew the request's session key has failed
    // since the request went out: that failure is the request's too, and no
    // other re-login starts for it.
    if (m_sent) {
        if (const std::optional<Outcome> failure =
                LoginIMSIPortModels::failureBefore(m_sent->sessionKey, m_sent->reLoginsEnded)) {
            afterReLogin(*this, reply, *failure);
            return;
        }
    }
    // Without a remembered login nothing renews the session.
    if (!SessionKeys::hasRememberedLogin()) {
        fail(PortFailure::Kind::Refused, reply);
        return;
    }
    // The callback holds a copy of the request and of the reply, so it can go on after this object
    // is gone.
    LoginIMSIPortModels::renewSession(
        [afterReLogin, self = *this, reply](const Outcome &outcome) { afterReLogin(self, reply, outcome); });
}

void PortRequest::goOnWithTheNewSession(const SOAPXMLData &reply) const
{
    if (!onlyReads) {
        // What changes something is never sent twice: the user asks again.
        fail(PortFailure::Kind::SessionRenewed, reply);
        return;
    }
    PortRequest again = *this;
    // Marks the copy so that a second code 21 is refused: at most one extra send per request.
    again.m_sentAgain = true;
    again.send();
}

void PortRequest::handleTransportFailure(const SoapError &error) const
{
    // A request whose login has ended also drops its transport error, and no callback is called.
    if (outlivedItsLogin())
        return;
    if (logsTransportError)
        qCInfo(lcService).noquote() << "error" << error.description;
    PortFailure failure;
    failure.kind = PortFailure::Kind::Transport;
    failure.error = error;
    if (failed)
        failed(failure);
}

} // namespace tide
