#pragma once
// Local notifications of the program: scheduled through the one Scheduler
// (so tests drive them with advance()), listed, cancelled. At its fire date a
// notification goes to the application delegate when the program is in
// front; otherwise the system's part is played: the desktop shows it (see
// DesktopNotifier), the icon badge takes its badge number, and the delegate
// hears of it only when the user opens it from the desktop, which brings the
// program to the front.
#include "platform/services/LocalNotification.h"

#include <QList>
#include <QObject>
#include <map>

namespace tide {

class LocalNotificationCenter : public QObject
{
    Q_OBJECT
public:
    static LocalNotificationCenter &instance();

    // Schedules a copy of the notification; its identifier is the result.
    quint64 scheduleLocalNotification(const LocalNotification &notification);
    // Cancels every scheduled notification and takes the delivered ones off
    // the desktop.
    void cancelAllLocalNotifications();
    // The scheduled ones that have not fired, in firing order.
    QList<LocalNotification> scheduledLocalNotifications() const;

    // Those that fired while the program was not in front, not yet opened.
    QList<LocalNotification> deliveredLocalNotifications() const;
    // The user opens a delivered notification from the desktop: the program
    // comes to the front and the delegate receives it on the way (the way a
    // click on the desktop notification does it). False when there is no
    // such delivered notification.
    bool openDeliveredNotification(quint64 identifier);

    // Tests: forgets everything without firing.
    void reset();

signals:
    // Every notification when it fires, wherever it goes.
    void fired(const tide::LocalNotification &notification);

private:
    LocalNotificationCenter();
    void fire(quint64 identifier);

    struct Entry
    {
        LocalNotification notification;
        quint64 task = 0;
        quint64 order = 0;
    };
    std::map<quint64, Entry> m_scheduled;
    std::map<quint64, LocalNotification> m_delivered;
    quint64 m_next = 1;
};

} // namespace tide
