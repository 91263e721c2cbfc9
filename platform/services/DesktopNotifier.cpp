/*
 * Sends notifications to the desktop notification service over D-Bus and records every one in
 * m_shown, whether or not a bus is there. hasDesktop picks the session bus on its first call
 * unless setConnection already chose one. show subscribes to the service's ActionInvoked and
 * NotificationClosed signals before its first Notify call. The asynchronous Notify reply maps the
 * desktop's id to the caller's key in m_open. A click on the default action looks that id up and
 * emits activated with the key; a close from the desktop or closeAll drops the mapping.
 */
#include "platform/services/DesktopNotifier.h"

#include "platform/LogCategories.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>

namespace tide {

namespace {
// The service name, object path and interface of the desktop notification service; every call and
// signal subscription here uses all three.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

DesktopNotifier &DesktopNotifier::instance()
{
    // Lives as long as the program and is never destroyed: the bus's
    // connections, on the bus's own thread, keep pointers to their receivers
    // until they end, which may be during the exit, after any static of ours.
    static DesktopNotifier *const notifier = new DesktopNotifier;
    return *notifier;
}

DesktopNotifier::DesktopNotifier() = default;

// Unsubscribing must come before the swap, because unsubscribe disconnects on whatever
// m_connection currently is. Ids in m_open came from the old bus's server, so they are forgotten.
// Setting m_connectionChosen also stops hasDesktop from replacing a deliberate std::nullopt with
// the session bus.
void DesktopNotifier::setConnection(std::optional<QDBusConnection> connection)
{
    unsubscribe();
    m_open.clear();
    m_connection = std::move(connection);
    m_connectionChosen = true;
}

bool DesktopNotifier::hasDesktop() const
{
    // The session bus is tried once only: if it is not connected then, m_connection stays empty
    // and later calls return false without retrying, until setConnection is called.
    if (!m_connectionChosen) {
        m_connectionChosen = true;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected())
            m_connection = bus;
    }
    return m_connection && m_connection->isConnected();
}

void DesktopNotifier::subscribe()
{
    // Subscribing is done at most once per connection; without a desktop there is nothing to
    // listen to.
    if (m_subscribed || !hasDesktop())
        return;
    // The SLOT signature strings must match the private slots' parameter types exactly, or the bus
    // never delivers these signals.
    m_connection->connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                          SLOT(onActionInvoked(uint, QString)));
    m_connection->connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                          SLOT(onNotificationClosed(uint, uint)));
    m_subscribed = true;
}

void DesktopNotifier::unsubscribe()
{
    if (!m_subscribed || !m_connection)
        return;
    m_connection->disconnect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                             SLOT(onActionInvoked(uint, QString)));
    m_connection->disconnect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                             SLOT(onNotificationClosed(uint, uint)));
    m_subscribed = false;
}

void DesktopNotifier::show(quint64 key, const QString &title, const QString &body, const QString &actionText,
                           bool withSound)
{
    // The record starts as not sent and with desktop id 0; only the reply handler below fills in
    // the id.
    Shown shown{key, title, body, actionText, withSound, false, 0};
    if (hasDesktop()) {
        subscribe();
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
        QVariantMap hints;
        if (withSound)
            hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
        hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("tide"));
        // Actions are given as key and label pairs: the "default" key gets the caller's label, or
        // a fixed label when actionText is empty.
        const QStringList actions{QStringLiteral("default"),
                                  actionText.isEmpty() ? QStringLiteral("查看") : actionText};
        // Notify's arguments in order: application name, replaces-id 0 (always a new
        // notification), no icon, summary, body, actions, hints, and timeout -1 (the server's own
        // default).
        call << QStringLiteral("潮汐助手") << uint(0) << QString() << title << body << actions << hints << int(-1);
        // Asynchronous: the event loop never waits for the desktop.
        auto *watcher = new QDBusPendingCallWatcher(m_connection->asyncCall(call), this);
        // The reply is handled from the event loop, after the append to m_shown below, so the
        // matching record already exists. With the same key shown twice, each reply fills the
        // first record of that key still at id 0. The watcher is deleted later because it is the
        // signal's sender.
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key](QDBusPendingCallWatcher *w) {
            QDBusPendingReply<uint> reply = *w;
            w->deleteLater();
            if (reply.isError()) {
                qCInfo(lcNotify) << "the desktop refused a notification:" << reply.error().message();
                return;
            }
            const uint id = reply.value();
            m_open[id] = key;
            for (Shown &s : m_shown) {
                if (s.key == key && s.desktopId == 0) {
                    s.desktopId = id;
                    break;
                }
            }
        });
        // Sent means handed to the bus; a refusal in the reply does not change it.
        shown.sentToDesktop = true;
    }
    qCInfo(lcNotify) << "notification" << key << (shown.sentToDesktop ? "(desktop)" : "(recorded)");
    qCDebug(lcNotify) << "notification" << key << "text:" << title << body;
    m_shown << shown;
}

void DesktopNotifier::closeAll()
{
    // Nothing shown on the desktop is left to close: the bus is not even
    // looked for (on a machine without one that costs a connection attempt).
    if (!m_open.empty() && hasDesktop()) {
        // One asynchronous CloseNotification per open id; the replies are ignored.
        for (const auto &[id, key] : m_open) {
            QDBusMessage call =
                QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
            call << id;
            m_connection->asyncCall(call);
        }
    }
    // Cleared even without a desktop, so a later click on one of these ids is ignored.
    m_open.clear();
}

void DesktopNotifier::onActionInvoked(uint id, const QString &actionKey)
{
    // Only the default action opens; any other action key the desktop reports is ignored.
    if (actionKey != QLatin1String("default"))
        return;
    const auto it = m_open.find(id);
    if (it == m_open.end())
        return; // another program's notification
    const quint64 key = it->second;
    // Erased before emitting, so a repeated click on the same id cannot report the key twice.
    m_open.erase(it);
    emit activated(key);
}

// The reason is not used; erasing an id that is not open does nothing.
void DesktopNotifier::onNotificationClosed(uint id, uint /*reason*/)
{
    // The desktop dropped it: it can no longer be clicked.
    m_open.erase(id);
}

} // namespace tide
