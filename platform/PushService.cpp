/*
 * Acts as a device's push service on the desktop. Registration is deferred to the scheduler, and
 * it hands the app delegate a 32-byte device token kept as hex in the data folder. Payloads arrive
 * at an owner-only local socket, one JSON object per line: PushInboxFramer splits each
 * connection's bytes into lines and drops any line over kMaxInboxLine. Each payload is emitted as
 * received and passed to the delegate; while the app is not active, it also raises a desktop alert
 * and sets the badge. sendToInbox() writes a payload in that same line form.
 */
#include "platform/PushService.h"

#include "platform/DesktopNotifier.h"
#include "platform/FileUtil.h"
#include "platform/PhoneApp.h"
#include "platform/PhoneAppDelegate.h"
#include "platform/Sandbox.h"
#include "platform/Scheduler.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QWidget>
#include <memory>

Q_LOGGING_CATEGORY(lcPush, "tide.push")

namespace tide {

namespace {
// A stored token of any other length is replaced by a new one.
constexpr int kTokenBytes = 32;
// Keys of push alerts on the desktop, apart from local notifications' keys.
constexpr quint64 kPushKeyBit = quint64(1) << 63;
// Room in a socket address (108 bytes with the final zero on Linux).
constexpr int kMaxSocketPath = 100;

QString tokenFile()
{
    return Sandbox::dataDir() + QStringLiteral("/Library/Push/device-token");
}

// Two shapes are handled: {"aps":{"alert":{"body":"Hi"}}} and {"aps":{"alert":"Hi"}} both give
// "Hi".
QString alertText(const QVariantMap &payload)
{
    const QVariant alert = payload.value(QStringLiteral("aps")).toMap().value(QStringLiteral("alert"));
    if (alert.typeId() == QMetaType::QVariantMap)
        return alert.toMap().value(QStringLiteral("body")).toString();
    return alert.toString();
}
} // namespace

PushService &PushService::instance()
{
    static PushService service;
    return service;
}

PushService::PushService()
{
    // Only alerts raised by this service, with the top key bit, bring the app forward.
    connect(&DesktopNotifier::instance(), &DesktopNotifier::activated, this, [](quint64 key) {
        if (!(key & kPushKeyBit))
            return;
        PhoneApp &app = PhoneApp::instance();
        app.enterForeground();
        app.bringWindowToFront();
    });
}

// Only the types are stored; no registration starts here.
void PushService::registerUserNotificationSettings(int types)
{
    m_types = types;
}

void PushService::registerForRemoteNotificationTypes(int types)
{
    m_types = types;
    registerForRemoteNotifications();
}

void PushService::registerForRemoteNotifications()
{
    // Calls made while a registration is pending collapse into one.
    if (m_registering)
        return;
    m_registering = true;
    // The task is kept so that reset() can cancel it.
    m_registerTask = Scheduler::instance().after(0, this, [this] { finishRegistration(); });
}

void PushService::finishRegistration()
{
    // Cleared first, so a registration asked for from the delegate's callbacks is scheduled rather
    // than ignored.
    m_registering = false;
    PhoneApp &app = PhoneApp::instance();
    QString error;
    const QByteArray token = deviceToken();
    if (token.size() != kTokenBytes) {
        error = QStringLiteral("no device token could be made and kept");
    } else if (!openInbox(&error)) {
        // error already set
    }
    if (!error.isEmpty()) {
        qCWarning(lcPush) << "registration failed:" << error;
        if (auto *delegate = app.delegate())
            delegate->applicationDidFailToRegisterForRemoteNotificationsWithError(app, error);
        return;
    }
    // m_token is set only on success, after both the token and the inbox are in place.
    m_token = token;
    qCInfo(lcPush) << "registered; inbox" << inboxPath();
    if (auto *delegate = app.delegate())
        delegate->applicationDidRegisterForRemoteNotificationsWithDeviceToken(app, token);
}

// Writes the hex in groups of eight characters: the bytes 01 02 03 04 05 give "<01020304 05>".
QString PushService::tokenDescription(const QByteArray &token)
{
    const QByteArray hex = token.toHex();
    QString text = QStringLiteral("<");
    for (qsizetype i = 0; i < hex.size(); i += 8) {
        if (i > 0)
            text += u' ';
        text += QString::fromLatin1(hex.mid(i, 8));
    }
    text += u'>';
    return text;
}

QByteArray PushService::deviceToken()
{
    // A missing, empty or damaged file decodes to some length other than 32, which leads to a new
    // token.
    const QByteArray stored = QByteArray::fromHex(readWholeFile(tokenFile()).trimmed());
    if (stored.size() == kTokenBytes)
        return stored;
    QByteArray token(kTokenBytes, '\0');
    // The 32 bytes are filled as eight 32-bit words.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(token.data()),
                                         reinterpret_cast<quint32 *>(token.data() + kTokenBytes));
    QString error;
    if (!writeFileAtomically(tokenFile(), token.toHex() + '\n', &error)) {
        // A token that is not kept would change at the next start; none is
        // handed out instead.
        qCWarning(lcPush).noquote() << "cannot keep a device token:" << error;
        return {};
    }
    return token;
}

QString PushService::defaultInboxPath()
{
    const QString path = Sandbox::dataDir() + QStringLiteral("/Library/Push/inbox.sock");
    // The limit is in encoded bytes, not characters.
    if (QFile::encodeName(path).size() <= kMaxSocketPath)
        return path;
    // A data folder too deep for a socket address: a name of its own in the
    // temporary folder, still owner-only.
    const QByteArray hash =
        QCryptographicHash::hash(Sandbox::dataDir().toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir::tempPath() + QStringLiteral("/tide-push-") + QString::fromLatin1(hash) + QStringLiteral(".sock");
}

QString PushService::inboxPath() const
{
    return m_server ? m_server->fullServerName() : QString();
}

bool PushService::openInbox(QString *error)
{
    const QString path = defaultInboxPath();
    // A server already listening at the same path is kept. A different path, such as a changed
    // data folder, gets a new server.
    if (m_server && m_server->isListening() && m_server->fullServerName() == path)
        return true;
    delete m_server;
    if (!ensurePrivateDir(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("cannot make the folder of %1").arg(path);
        return false;
    }
    auto *server = new QLocalServer(this);
    // UserAccessOption restricts the socket to its owner.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by an earlier run would block the address.
    QLocalServer::removeServer(path);
    if (!server->listen(path)) {
        *error = QStringLiteral("cannot open the push inbox %1: %2").arg(path, server->errorString());
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &PushService::onNewConnection);
    m_server = server;
    return true;
}

PushInboxFramer::PushInboxFramer(qsizetype maxLine)
    : m_maxLine(maxLine)
{
}

// Returns the complete lines, without their newlines, and carries a partial line over to the next
// call. With maxLine 4, feeding "ab" returns nothing. Feeding "cdef\ngh\n" next makes 2+4 exceed
// 4: "ab" is cleared, the line is skipped to its newline and counted, and ["gh"] is returned. A
// line of exactly maxLine bytes is kept; an empty line comes out empty.
QList<QByteArray> PushInboxFramer::feed(QByteArrayView bytes)
{
    QList<QByteArray> lines;
    while (!bytes.isEmpty()) {
        const qsizetype newline = bytes.indexOf('\n');
        const QByteArrayView part = newline < 0 ? bytes : bytes.first(newline);
        if (!m_skipping && m_line.size() + part.size() > m_maxLine) {
            // Not a payload: what was gathered goes, and the rest of the
            // line with it.
            m_line.clear();
            m_skipping = true;
            ++m_dropped;
        } else if (!m_skipping) {
            m_line.append(part);
        }
        if (newline < 0)
            break;
        if (!m_skipping)
            lines.append(m_line);
        m_line.clear();
        m_skipping = false;
        bytes = bytes.sliced(newline + 1);
    }
    return lines;
}

// Returns the bytes left after the last newline, unless they were being skipped or there are none.
// Either way, the framer is left empty.
std::optional<QByteArray> PushInboxFramer::finish()
{
    const bool skipped = m_skipping;
    const QByteArray rest = m_line;
    m_skipping = false;
    m_line.clear();
    if (skipped || rest.isEmpty())
        return std::nullopt;
    return rest;
}

void PushService::onNewConnection()
{
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket *socket = m_server->nextPendingConnection();
        // Each connection gets its own framer, shared by both lambdas, so it lives as long as they
        // do.
        auto framer = std::make_shared<PushInboxFramer>(kMaxInboxLine);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, framer] { readFrom(socket, *framer, false); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, framer] {
            readFrom(socket, *framer, true);
            socket->deleteLater();
        });
        // Reads bytes that may have arrived before the signals were connected.
        readFrom(socket, *framer, false);
    }
}

void PushService::readFrom(QLocalSocket *socket, PushInboxFramer &framer, bool final)
{
    // The dropped count before and after the feed gives one warning per newly dropped line.
    const int droppedBefore = framer.dropped();
    QList<QByteArray> lines = framer.feed(socket->readAll());
    if (final) {
        if (auto rest = framer.finish())
            lines.append(*rest);
    }
    for (int i = droppedBefore; i < framer.dropped(); ++i)
        qCWarning(lcPush) << "push inbox: a line over" << kMaxInboxLine << "bytes was dropped";
    for (const QByteArray &line : lines)
        handleLine(line);
}

std::optional<QVariantMap> PushService::payloadFromLine(const QByteArray &line)
{
    // The size check also holds for lines that did not come through a framer.
    if (line.trimmed().isEmpty() || line.size() > kMaxInboxLine)
        return std::nullopt;
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
    // Valid JSON that is an array or a scalar is refused too.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object().toVariantMap();
}

void PushService::handleLine(const QByteArray &line)
{
    // Blank lines are dropped without a warning.
    if (line.trimmed().isEmpty())
        return;
    const auto payload = payloadFromLine(line);
    if (!payload) {
        qCWarning(lcPush) << "push inbox: a line that is not a JSON object was ignored";
        return;
    }
    deliverRemoteNotification(*payload);
}

bool PushService::deliverRemoteNotification(const QVariantMap &payload)
{
    PhoneApp &app = PhoneApp::instance();
    // Nothing is emitted or shown while the app is not running.
    if (!app.isRunning())
        return false;
    emit received(payload);
    if (!app.isActive()) {
        // The system's part while the program is away from the front.
        const QVariantMap aps = payload.value(QStringLiteral("aps")).toMap();
        const QString alert = alertText(payload);
        // m_types of 0, with nothing registered, allows both the alert and the badge.
        if (!alert.isEmpty() && (m_types == 0 || (m_types & TypeAlert)))
            DesktopNotifier::instance().show(kPushKeyBit | ++m_notificationKey, QStringLiteral("潮汐助手"), alert,
                                             QString(), aps.contains(QStringLiteral("sound")));
        bool ok = false;
        // The badge is set only when aps.badge converts to an integer.
        const int badge = aps.value(QStringLiteral("badge")).toInt(&ok);
        if (ok && (m_types == 0 || (m_types & TypeBadge)))
            app.setApplicationIconBadgeNumber(badge);
    }
    // The delegate is told whether the app is active or not.
    if (auto *delegate = app.delegate())
        delegate->applicationDidReceiveRemoteNotification(app, payload);
    return true;
}

// Blocks up to two seconds each to connect and to write. Compact JSON holds no raw newline, so the
// payload is exactly one inbox line.
bool PushService::sendToInbox(const QString &socketPath, const QVariantMap &payload, QString *error)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(2000)) {
        if (error)
            *error = socket.errorString();
        return false;
    }
    QByteArray line = QJsonDocument(QJsonObject::fromVariantMap(payload)).toJson(QJsonDocument::Compact);
    line.append('\n');
    if (socket.write(line) != line.size() || !socket.waitForBytesWritten(2000)) {
        if (error)
            *error = socket.errorString();
        return false;
    }
    socket.disconnectFromServer();
    return true;
}

// Closes the inbox, removes its socket file and cancels a pending registration. The token file
// stays, so the same token comes back at the next registration.
void PushService::reset()
{
    if (m_server) {
        const QString path = m_server->fullServerName();
        m_server->close();
        delete m_server;
        QLocalServer::removeServer(path);
    }
    if (m_registering)
        Scheduler::instance().cancel(m_registerTask);
    m_types = 0;
    m_token.clear();
    m_registering = false;
}

} // namespace tide
