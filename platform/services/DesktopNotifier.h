#pragma once
// Notifications shown on this machine's desktop for the program while it is
// in the back: sent to the desktop's notification service
// (org.freedesktop.Notifications on the session bus) when there is a bus,
// and in every case recorded, so tests and machines without a desktop can
// see what would have been shown. Clicking a shown notification's default
// action reports activated().
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <map>
#include <optional>

namespace tide {

class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    struct Shown
    {
        quint64 key = 0;         // the caller's key
        QString title;
        QString body;
        QString actionText;
        bool withSound = false;
        bool sentToDesktop = false; // handed to the bus
        uint desktopId = 0;      // the desktop's id once it answered
    };

    static DesktopNotifier &instance();

    // The bus to use: the session bus unless set. Tests point it at a
    // private bus; std::nullopt means no desktop (record only).
    void setConnection(std::optional<QDBusConnection> connection);
    // True when there is a bus connection to send to.
    bool hasDesktop() const;

    // Shows a notification under the caller's key (replacing nothing).
    void show(quint64 key, const QString &title, const QString &body, const QString &actionText, bool withSound);
    // Takes every notification still on the desktop off it (the record
    // stays).
    void closeAll();

    // Everything shown since the record was last cleared, in order.
    QList<Shown> shown() const { return m_shown; }
    void clearRecord() { m_shown.clear(); }

signals:
    // The user chose the notification's default action.
    void activated(quint64 key);

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    DesktopNotifier();
    void subscribe();
    void unsubscribe();

    // Chosen on first use (the session bus) unless set.
    mutable std::optional<QDBusConnection> m_connection;
    mutable bool m_connectionChosen = false;
    bool m_subscribed = false;
    QList<Shown> m_shown;
    std::map<uint, quint64> m_open; // desktop id -> caller's key
};

} // namespace tide
