/*
 * Registration is asynchronous: a request schedules finishRegistration for a later turn of the
 * event loop. That call reuses the kept token, or makes one and has the disk writer keep it, and
 * posts the outcome back to the main thread. There completeRegistration opens the inbox and
 * answers the delegate. Each inbox connection gets its own PushInboxFramer in m_framers; readFrom
 * turns its bytes into lines, and handleLine parses each one and passes it to
 * deliverRemoteNotification. m_attempt and m_registering together let unregister and reset void a
 * token write that is still in flight.
 */
#include "platform/services/PushService.h"

#include "platform/LogCategories.h"
#include "platform/disk/DiskWriter.h"
#include "platform/disk/FileUtil.h"
#include "platform/disk/Sandbox.h"
#include "platform/services/DesktopNotifier.h"
#include "platform/threads/MainThread.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/PhoneAppDelegate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QWidget>
#include <sys/stat.h>
#include <unistd.h>

namespace tide {

namespace {
// generate() below fills the token as 32-bit words, so this must stay a multiple of four. A kept
// file that decodes to any other length counts as no token.
constexpr int kTokenBytes = 32;
// How long a sender waits for the inbox to take its payload.
constexpr int kSendTimeoutMs = 2000;
// Keys of push alerts on the desktop, apart from local notifications' keys.
constexpr quint64 kPushKeyBit = quint64(1) << 63;

// The token is kept as hex text with a trailing newline; deviceToken trims it before decoding.
QString tokenFile()
{
    return Sandbox::dataDir() + QStringLiteral("/Library/Push/device-token");
}

// "aps.alert" may be a plain string or an object with a "body". For example,
// {"aps":{"alert":"hi"}} and {"aps":{"alert":{"body":"hi"}}} both give "hi". A missing alert, or
// an object without a body, gives an empty string, and deliverRemoteNotification then shows
// nothing.
QString alertText(const QVariantMap &payload)
{
    const QVariant alert = payload.value(QStringLiteral("aps")).toMap().value(QStringLiteral("alert"));
    if (alert.typeId() == QMetaType::QVariantMap)
        return alert.toMap().value(QStringLiteral("body")).toString();
    return alert.toString();
}
} // namespace

// Built on first use, so the constructor's connections to PhoneApp and DesktopNotifier are made on
// that first call.
PushService &PushService::instance()
{
    static PushService service;
    return service;
}

PushService::PushService()
{
    // Ordinary data: fed to the sender's framer without ending its stream.
    m_inbox.onReceived([this](LocalSocketServer::ConnectionId sender, QByteArrayView bytes) {
        readFrom(sender, bytes, false, false);
    });
    // The connection's end: hungUp decides whether an unterminated last line still counts.
    m_inbox.onEnded(
        [this](LocalSocketServer::ConnectionId sender, bool hungUp) { readFrom(sender, {}, true, hungUp); });
    // Nothing is delivered to a program that has ended, and its socket file
    // must not outlive it.
    connect(&PhoneApp::instance(), &PhoneApp::willTerminate, this, [this] { unregister(); });
    // Only keys with the top bit set were shown by deliverRemoteNotification; activations of other
    // desktop notifications are ignored here.
    connect(&DesktopNotifier::instance(), &DesktopNotifier::activated, this, [](quint64 key) {
        if (!(key & kPushKeyBit))
            return;
        PhoneApp &app = PhoneApp::instance();
        app.enterForeground();
        app.bringWindowToFront();
    });
}

// Only the types are stored; nothing is registered.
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
    // A request made while one is pending is dropped, and the pending answer serves both.
    if (m_registering)
        return;
    m_registering = true;
    // A delay of 0 makes the delegate hear the answer after the caller has returned. The task id
    // lets unregister cancel it.
    m_registerTask = Scheduler::instance().after(0, this, [this] { finishRegistration(); });
}

void PushService::finishRegistration()
{
    // A token kept earlier is reused as is, so it stays the same from one start to the next.
    const QByteArray kept = deviceToken();
    if (kept.size() == kTokenBytes) {
        completeRegistration(kept);
        return;
    }
    // A new token is handed out once its file is written (on the writer
    // thread): a token that is not kept would change at the next start, so
    // none is handed out instead.
    QByteArray token(kTokenBytes, '\0');
    // 32 bytes are filled as eight quint32 words from the system's random source.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(token.data()),
                                         reinterpret_cast<quint32 *>(token.data() + kTokenBytes));
    // Numbering each attempt lets a write that finishes after unregister (which bumps m_attempt)
    // be told apart and ignored.
    const quint64 attempt = ++m_attempt;
    // The callback runs on the writer thread, so it touches members only through the post to the
    // main thread.
    DiskWriter::write(tokenFile(), token.toHex() + '\n', [this, token, attempt](bool written, const QString &error) {
        if (!written)
            qCWarning(lcPush).noquote() << "cannot keep a device token:" << error;
        // A failed write passes an empty token, which completeRegistration reports as a failure.
        MainThread::post([this, token, attempt, written] {
            // Not for a registration ended meanwhile.
            if (attempt == m_attempt && m_registering)
                completeRegistration(written ? token : QByteArray());
        });
    });
}

void PushService::completeRegistration(const QByteArray &token)
{
    // Cleared before the delegate is called, so its hook may ask to register again.
    m_registering = false;
    PhoneApp &app = PhoneApp::instance();
    QString error;
    // Catches the empty token that a failed write hands over.
    if (token.size() != kTokenBytes) {
        error = QStringLiteral("no device token could be made and kept");
    } else if (!openInbox(&error)) {
        // error already set
    }
    // On failure m_token is left unchanged, and only the failure hook is called.
    if (!error.isEmpty()) {
        qCWarning(lcPush) << "registration failed:" << error;
        if (auto *delegate = app.delegate())
            delegate->applicationDidFailToRegisterForRemoteNotificationsWithError(app, error);
        return;
    }
    // The token is stored only once the inbox is listening.
    m_token = token;
    qCInfo(lcPush) << "registered; inbox" << inboxPath();
    if (auto *delegate = app.delegate())
        delegate->applicationDidRegisterForRemoteNotificationsWithDeviceToken(app, token);
}

// 32 bytes give 64 hex digits, split into eight groups of eight. A 5-byte token would give
// "<0a1b2c3d 4e>" with a short last group, and an empty one gives "<>".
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
    // Anything that does not decode to exactly kTokenBytes bytes (a missing file, bad hex, the
    // wrong length) yields an empty token.
    const QByteArray stored = QByteArray::fromHex(readWholeFile(tokenFile()).trimmed());
    return stored.size() == kTokenBytes ? stored : QByteArray();
}

QString PushService::defaultInboxPath(QString *error)
{
    // LocalSocketServer binds in a folder of its own beside the path first.
    const auto fits = [](const QString &path) {
        // Measured in bytes of the file-system encoding, since socket addresses are limited in
        // bytes, not characters.
        return QFile::encodeName(path).size() <= LocalSocketServer::maxPathBytes();
    };
    const QString path = Sandbox::dataDir() + QStringLiteral("/Library/Push/inbox.sock");
    if (fits(path))
        return path;
    // A data folder too deep for a socket address: the user's own runtime
    // folder, when nobody else can enter it (another user could otherwise
    // have made it, or the name, first).
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat folder = {};
    // The path must be absolute. lstat does not follow a symlink, so a link is rejected. It must
    // be a folder owned by the effective user, with no permission bits for group or others.
    if (runtime.startsWith('/') && ::lstat(runtime.constData(), &folder) == 0 && S_ISDIR(folder.st_mode)
        && folder.st_uid == ::geteuid() && (folder.st_mode & 077) == 0) {
        // The first 16 hex digits of the data folder's SHA-256: different data folders get
        // different sockets, and the same folder gets the same name on every run.
        const QByteArray hash =
            QCryptographicHash::hash(Sandbox::dataDir().toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
        const QString inRuntime = QFile::decodeName(runtime) + QStringLiteral("/tide-push-") + QString::fromLatin1(hash)
            + QStringLiteral(".sock");
        if (fits(inRuntime))
            return inRuntime;
    }
    // error is optional here, unlike in openInbox.
    if (error)
        *error = QStringLiteral("the data folder's path is too long for a local socket, and there is no private "
                                "runtime folder (XDG_RUNTIME_DIR) to put the push inbox in");
    return {};
}

QString PushService::inboxPath() const
{
    return m_inbox.path();
}

bool PushService::openInbox(QString *error)
{
    const QString path = defaultInboxPath(error);
    if (path.isEmpty())
        return false;
    // Already listening at the same path: the open connections and their framers are kept.
    if (m_inbox.isListening() && m_inbox.path() == path)
        return true;
    // Closing drops every connection, so each framer goes with it.
    m_inbox.close();
    m_framers.clear();
    // The socket's folder must exist first; listen is not tried when it cannot be made.
    if (!ensurePrivateDir(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("cannot make the folder of %1").arg(path);
        return false;
    }
    QString reason;
    if (!m_inbox.listen(path, &reason)) {
        *error = QStringLiteral("cannot open the push inbox %1: %2").arg(path, reason);
        return false;
    }
    return true;
}

PushInboxFramer::PushInboxFramer(qsizetype maxLine)
    : m_maxLine(maxLine)
{
}

// Each pass takes the bytes up to the next newline, or all of them when there is none. With
// maxLine 4: feed("ab") holds "ab". feed("cde\nx") finds 2+3>4, so it drops the line and counts
// it; the newline ends skipping, and "x" is held. No lines are returned.
QList<QByteArray> PushInboxFramer::feed(QByteArrayView bytes)
{
    QList<QByteArray> lines;
    while (!bytes.isEmpty()) {
        const qsizetype newline = bytes.indexOf('\n');
        const QByteArrayView part = newline < 0 ? bytes : bytes.first(newline);
        // Checked before appending, so m_line never grows past m_maxLine.
        if (!m_skipping && m_line.size() + part.size() > m_maxLine) {
            // Not a payload: what was gathered goes, and the rest of the
            // line with it.
            m_line.clear();
            m_skipping = true;
            ++m_dropped;
        } else if (!m_skipping) {
            m_line.append(part);
        }
        // With no newline, the partial line waits in m_line for the next feed or finish.
        if (newline < 0)
            break;
        // A newline ends a line; a skipped line yields nothing, but its newline ends the skipping.
        if (!m_skipping)
            lines.append(m_line);
        m_line.clear();
        m_skipping = false;
        bytes = bytes.sliced(newline + 1);
    }
    return lines;
}

// Resets the framer for reuse. An empty rest is not a line, and neither is a rest whose line was
// being skipped.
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

void PushService::readFrom(LocalSocketServer::ConnectionId sender, QByteArrayView bytes, bool final, bool whole)
{
    // try_emplace makes a framer on a sender's first bytes and leaves an existing one as it is.
    const auto at = m_framers.try_emplace(sender, kMaxInboxLine).first;
    PushInboxFramer &framer = at->second;
    // The framer's count is cumulative, so the difference gives the lines dropped by this call
    // alone.
    const int droppedBefore = framer.dropped();
    QList<QByteArray> lines = framer.feed(bytes);
    const int dropped = framer.dropped() - droppedBefore;
    // At the end, the unterminated rest counts only when the sender hung up itself. The framer is
    // erased before any line is handled.
    if (final) {
        if (auto rest = framer.finish(); rest && whole)
            lines.append(*rest);
        m_framers.erase(at);
    }
    // One warning for each dropped line.
    for (int i = 0; i < dropped; ++i)
        qCWarning(lcPush) << "push inbox: a line over" << kMaxInboxLine << "bytes was dropped";
    // The delegate may reset the service while it hears a payload: nothing
    // of the framer is looked at from here on.
    for (const QByteArray &line : lines)
        handleLine(line);
}

std::optional<QVariantMap> PushService::payloadFromLine(const QByteArray &line)
{
    // The length is checked here too, since callers other than the framer may pass any line.
    if (line.trimmed().isEmpty() || line.size() > kMaxInboxLine)
        return std::nullopt;
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
    // Valid JSON that is not an object (an array, a number) is rejected too.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object().toVariantMap();
}

void PushService::handleLine(const QByteArray &line)
{
    // Blank lines are skipped silently; only non-blank lines that fail to parse are warned about.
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
    // A payload for a program that is not running is refused, and nothing is emitted.
    if (!app.isRunning())
        return false;
    // The signal goes out before the desktop part and before the delegate.
    emit received(payload);
    if (!app.isActive()) {
        // The system's part while the program is away from the front.
        const QVariantMap aps = payload.value(QStringLiteral("aps")).toMap();
        const QString alert = alertText(payload);
        // m_types of 0 (no settings registered) allows everything. The key's counter keeps
        // successive alerts distinct, and the sound flag depends only on whether "sound" is
        // present.
        if (!alert.isEmpty() && (m_types == 0 || (m_types & TypeAlert)))
            DesktopNotifier::instance().show(kPushKeyBit | ++m_notificationKey, QStringLiteral("潮汐助手"), alert,
                                             QString(), aps.contains(QStringLiteral("sound")));
        bool ok = false;
        // A missing or non-numeric badge leaves ok false, so the icon is untouched; {"badge":3}
        // sets it to 3.
        const int badge = aps.value(QStringLiteral("badge")).toInt(&ok);
        if (ok && (m_types == 0 || (m_types & TypeBadge)))
            app.setApplicationIconBadgeNumber(badge);
    }
    // The delegate hears every delivered payload, whether or not the program is in front.
    if (auto *delegate = app.delegate())
        delegate->applicationDidReceiveRemoteNotification(app, payload);
    return true;
}

bool PushService::sendToInbox(const QString &socketPath, const QVariantMap &payload, QString *error)
{
    // Compact JSON escapes newlines inside strings, so one payload is always exactly one inbox
    // line.
    QByteArray line = QJsonDocument(QJsonObject::fromVariantMap(payload)).toJson(QJsonDocument::Compact);
    line.append('\n');
    QString reason;
    // Waits at most kSendTimeoutMs for the inbox to take the line.
    if (!LocalSocketServer::send(socketPath, line, kSendTimeoutMs, &reason)) {
        if (error)
            *error = QStringLiteral("cannot hand the payload to the push inbox %1: %2").arg(socketPath, reason);
        return false;
    }
    return true;
}

// After this, a token write in flight finds m_attempt changed and m_registering false, and its
// posted completion does nothing.
void PushService::unregister()
{
    m_inbox.close();
    m_framers.clear();
    // A pending scheduled finishRegistration is cancelled, so the delegate never hears it.
    if (m_registering)
        Scheduler::instance().cancel(m_registerTask);
    m_token.clear();
    m_registering = false;
    ++m_attempt;
}

void PushService::reset()
{
    unregister();
    // reset differs from unregister only in also forgetting the notification types.
    m_types = 0;
}

} // namespace tide
