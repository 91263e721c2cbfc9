#pragma once
// Remote notifications on this machine. Registering gives the program a
// device token (32 random bytes made once per installation, kept in the data
// folder) and opens the push inbox: a local socket in the data folder,
// owner-only, on which any process of the same user can hand the running
// program a payload, one JSON object per line (a line over 256 KiB is
// dropped), e.g.
//   echo '{"aps":{"alert":"hi"},"action":[{"type":"2"}]}' | socat - UNIX-CONNECT:<socket>
// Senders may be connected at once (up to LocalSocketServer's limit; the
// one idle longest makes room for a new one), each with its own line
// framing; a last line without its "\n" counts when the sender hangs up,
// not when its connection fails or is closed.
//
// The inbox socket lives in the data folder; when that path is too long for
// a socket address, in the user's own runtime folder (XDG_RUNTIME_DIR, when
// it is a folder only the user can enter) under a name made from the data
// folder's path. Never in a folder others share. The program's end
// (PhoneApp::terminate, which the event loop's quitting calls) closes the
// inbox and removes its socket file: the process may then end without
// running its objects' destructors.
// A payload reaches the delegate's did-receive hook; while the program is not
// in front the desktop also shows its alert, as the phone's system would.
#include "platform/net/LocalSocketServer.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <map>
#include <optional>

namespace tide {

// Splits what a sender writes to the push inbox into lines ("\n" ends each).
// A line longer than the limit is dropped whole, up to and including its
// "\n", however the bytes arrive; no more than the limit is ever held.
class PushInboxFramer
{
public:
    explicit PushInboxFramer(qsizetype maxLine);
    // The lines the bytes complete, in order, without their "\n".
    QList<QByteArray> feed(QByteArrayView bytes);
    // At the end of the stream: the last line when it had no "\n" and was
    // not too long.
    std::optional<QByteArray> finish();
    // How many lines were dropped for their length so far.
    int dropped() const { return m_dropped; }

private:
    qsizetype m_maxLine;
    QByteArray m_line;
    bool m_skipping = false;
    int m_dropped = 0;
};

class PushService : public QObject
{
    Q_OBJECT
public:
    // Notification types (badge 1, sound 2, alert 4).
    enum Type { TypeNone = 0, TypeBadge = 1, TypeSound = 2, TypeAlert = 4 };

    static PushService &instance();

    // The phone's two ways of asking: the settings of user notifications
    // (kept), then registration; or the types at once. Registration answers
    // through the delegate once the event loop turns (token or error).
    void registerUserNotificationSettings(int types);
    void registerForRemoteNotifications();
    void registerForRemoteNotificationTypes(int types);
    int enabledTypes() const { return m_types; }
    bool isRegistered() const { return !m_token.isEmpty(); }
    // Whether a registration has been asked for and not yet answered.
    bool isRegistering() const { return m_registering; }

    // The token's standard text form: lower-case hexadecimal in groups of
    // four bytes separated by blanks, inside angle brackets
    // ("<0a1b2c3d 4e5f6071 ...>").
    static QString tokenDescription(const QByteArray &token);
    // The device token kept for this installation; empty when none is kept
    // yet. The first registration makes one and keeps it.
    static QByteArray deviceToken();

    // The inbox socket's path while registered; empty otherwise.
    QString inboxPath() const;
    // Where the inbox socket lives for the current data folder; empty (and
    // why in *error) when nowhere private fits.
    static QString defaultInboxPath(QString *error = nullptr);

    // Delivers a payload as the push service would: to the delegate, and on
    // the desktop when the program is not in front. Used by the inbox and by
    // tests. False (and nothing delivered) when the program is not running.
    bool deliverRemoteNotification(const QVariantMap &payload);

    // A sender for other processes (and tests): writes the payload as one
    // line to the inbox at the path, waiting two seconds at most. False with
    // a message when it cannot.
    static bool sendToInbox(const QString &socketPath, const QVariantMap &payload, QString *error = nullptr);

    // The longest inbox line taken as a payload, in bytes without its "\n".
    static constexpr qsizetype kMaxInboxLine = 256 * 1024;
    // The payload one inbox line holds: a JSON object; nothing for a blank
    // line, a line too long, or anything else.
    static std::optional<QVariantMap> payloadFromLine(const QByteArray &line);

    // Tests: closes the inbox and forgets the registration and the settings.
    void reset();

signals:
    void received(const QVariantMap &payload);

private:
    PushService();
    void finishRegistration();
    void completeRegistration(const QByteArray &token);
    bool openInbox(QString *error);
    // Closes the inbox and forgets the registration (the settings stay).
    void unregister();
    // final: the sender's end; whole: it hung up itself (a last line
    // without its "\n" counts).
    void readFrom(LocalSocketServer::ConnectionId sender, QByteArrayView bytes, bool final, bool whole);
    void handleLine(const QByteArray &line);

    int m_types = 0;
    QByteArray m_token;
    bool m_registering = false;
    quint64 m_registerTask = 0;
    quint64 m_attempt = 0; // the registration a token being kept is for
    LocalSocketServer m_inbox;
    // The line framing of each connected sender.
    std::map<LocalSocketServer::ConnectionId, PushInboxFramer> m_framers;
    quint64 m_notificationKey = 0;
};

} // namespace tide
