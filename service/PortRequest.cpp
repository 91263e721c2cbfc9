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
    if (!json.isObject())
        return false;
    for (const QStringView key : keys)
        if (!json.memberText(key))
            return false;
    return true;
}

bool hasAnyMember(const JsonValue &json, const QList<QStringView> &keys)
{
    for (const QStringView key : keys)
        if (json.memberText(key))
            return true;
    return false;
}

bool isRowList(const JsonValue &json, const QList<QStringView> &keys)
{
    if (!json.isArray())
        return false;
    for (const JsonValue &row : json.elements())
        if (!hasMembers(row, keys))
            return false;
    return true;
}

QString PortFailure::replyMessage() const
{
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
    if (operation == PortOperation::Login)
        return {{QStringLiteral("q0:in0"), action},
                {QStringLiteral("q0:in1"), deviceId},
                {QStringLiteral("q0:in2"), payloadText.value_or(QString())}};

    QVariantMap entries = payload;
    if (!entries.contains(QStringLiteral("usertel"))) {
        const Text userTel = sessionUserTel();
        entries.insert(QStringLiteral("usertel"), userTel ? QVariant(*userTel) : QVariant());
    }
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
    const Text sentUserTel = sessionUserTel();
    const QString requestText = SoapHelper::arrayToDefaultSoapMessage(parameters(), operationName());
    auto self = std::make_shared<PortRequest>(*this);
    self->m_sentWithSessionKey = BVEncryptionKeyStore::stored(keys::backKey);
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
    enum class Outcome { Broken, SessionGone, Refused, Accepted };
    Outcome outcome = Outcome::Broken;
    std::optional<SOAPXMLData> soap;
    PortReply reply; // Accepted: all but what the main thread adds
};

Text PortRequest::readingKey() const
{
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
        if (key)
            reply.message = NSDataAES256::AES256DecryptWithCiphertext(reading.soap->SOAPXMLDataMessage(), *key);
        if (!reply.message)
            return reading;
    } else {
        reply.message = reading.soap->SOAPXMLDataMessage();
    }
    reply.json = JsonValue::parse(reply.message);
    if (reply.json && !hasShape(*reply.json, shape))
        return reading;
    if (!reply.json && operation == PortOperation::Down && !takesUnparsableMessage)
        return reading;
    if (reply.json && holdsWhatItNeeds && !holdsWhatItNeeds(*reply.json))
        return reading;
    if (readAside)
        reply.read = readAside(reply);
    reading.outcome = Outcome::Accepted;
    return reading;
}

void PortRequest::conclude(Reading &reading, const Text &sentUserTel,
                           std::shared_ptr<HttpClient::ReplyHandling> handling) const
{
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
    auto self = std::make_shared<const PortRequest>(*this);
    // A reply that has arrived is paid for: the program's end reads and
    // concludes it rather than have the next start fetch it again.
    repliesLane().run(
        [self, replyText, key = readingKey(), sentUserTel, handling]() -> AsideLane::Answer {
            if (const auto hook = asideReadHook().get())
                (*hook)(self->method);
            auto reading = std::make_shared<Reading>(self->read(replyText, key));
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
    // A login since the request went out has made the session new already.
    if (m_sentWithSessionKey && BVEncryptionKeyStore::stored(keys::backKey) != *m_sentWithSessionKey
        && SessionKeys::hasSession()) {
        goOnWithTheNewSession(reply);
        return;
    }
    // After a log-out nothing renews the session.
    if (!SessionKeys::hasRememberedLogin()) {
        fail(PortFailure::Kind::Refused, reply);
        return;
    }
    LoginIMSIPortModels::renewSession([self = *this, reply](const LoginIMSIPortModels::Outcome &outcome) {
        if (outcome.loggedIn)
            self.goOnWithTheNewSession(reply);
        else if (outcome.transportError)
            self.handleTransportFailure(*outcome.transportError);
        else
            self.fail(PortFailure::Kind::Refused, reply);
    });
}

void PortRequest::goOnWithTheNewSession(const SOAPXMLData &reply) const
{
    if (!onlyReads) {
        // What changes something is never sent twice: the user asks again.
        fail(PortFailure::Kind::SessionRenewed, reply);
        return;
    }
    PortRequest again = *this;
    again.m_sentAgain = true;
    again.send();
}

void PortRequest::handleTransportFailure(const SoapError &error) const
{
    if (logsTransportError)
        qCInfo(lcService).noquote() << "error" << error.description;
    PortFailure failure;
    failure.kind = PortFailure::Kind::Transport;
    failure.error = error;
    if (failed)
        failed(failure);
}

} // namespace tide
