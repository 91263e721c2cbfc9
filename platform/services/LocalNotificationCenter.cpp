/*
 * Keeps scheduled notifications in m_scheduled, keyed by identifier and each holding its Scheduler
 * task. When a task runs, fire removes its notification and emits fired. It then hands the
 * notification to the delegate if the program is active, or else shows it through DesktopNotifier
 * and keeps it in m_delivered. A desktop click (activated) or a direct call reaches
 * openDeliveredNotification, which removes it and delivers it as the program comes to the front.
 * Identifiers count up from 1 and are not reset by reset.
 */
#include "platform/services/LocalNotificationCenter.h"

#include "platform/LogCategories.h"
#include "platform/services/DesktopNotifier.h"
#include "platform/threads/Clock.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/PhoneAppDelegate.h"

#include <QLoggingCategory>

namespace tide {

LocalNotificationCenter &LocalNotificationCenter::instance()
{
    static LocalNotificationCenter center;
    return center;
}

LocalNotificationCenter::LocalNotificationCenter()
{
    // The desktop key is the notification's identifier, because fire passes its identifier to
    // show.
    connect(&DesktopNotifier::instance(), &DesktopNotifier::activated, this,
            [this](quint64 key) { openDeliveredNotification(key); });
}

// The stored copy gets the new identifier; the caller's struct is untouched. The delay counts from
// Clock::now, clamped at 0. Example: a fire date 1500 ms ahead gives 1500; one 200 ms past, or an
// invalid date, gives 0.
quint64 LocalNotificationCenter::scheduleLocalNotification(const LocalNotification &notification)
{
    const quint64 id = m_next++;
    Entry entry;
    entry.notification = notification;
    entry.notification.identifier = id;
    entry.order = id;
    qint64 delay = 0;
    if (notification.fireDate.isValid())
        delay = std::max<qint64>(0, Clock::now().msecsTo(notification.fireDate));
    // The task captures only the id, so once its entry is gone fire finds nothing and returns.
    entry.task = Scheduler::instance().after(delay, this, [this, id] { fire(id); });
    qCInfo(lcLocal) << "scheduled" << id << "in" << delay << "ms";
    qCDebug(lcLocal) << "notification" << id << "text:" << formatObject(notification.alertBody);
    m_scheduled.emplace(id, std::move(entry));
    return id;
}

void LocalNotificationCenter::cancelAllLocalNotifications()
{
    for (const auto &[id, entry] : m_scheduled)
        Scheduler::instance().cancel(entry.task);
    m_scheduled.clear();
    m_delivered.clear();
    DesktopNotifier::instance().closeAll();
}

QList<LocalNotification> LocalNotificationCenter::scheduledLocalNotifications() const
{
    std::vector<const Entry *> entries;
    for (const auto &[id, entry] : m_scheduled)
        entries.push_back(&entry);
    // Undated entries come first, then dated ones by date, then by scheduling order. Example: A at
    // 10:00 (id 1), B undated (id 2), C at 9:00 (id 3) give B, C, A.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry *a, const Entry *b) {
        const QDateTime &fa = a->notification.fireDate;
        const QDateTime &fb = b->notification.fireDate;
        // Those without a date fire first.
        if (fa.isValid() != fb.isValid())
            return !fa.isValid();
        // Both dates are valid here or both invalid; two invalid ones fall through to the order.
        if (fa.isValid() && fa != fb)
            return fa < fb;
        return a->order < b->order;
    });
    QList<LocalNotification> out;
    for (const Entry *e : entries)
        out << e->notification;
    return out;
}

QList<LocalNotification> LocalNotificationCenter::deliveredLocalNotifications() const
{
    QList<LocalNotification> out;
    // In ascending identifier order, which is the order of firing.
    for (const auto &[id, n] : m_delivered)
        out << n;
    return out;
}

void LocalNotificationCenter::fire(quint64 identifier)
{
    const auto it = m_scheduled.find(identifier);
    if (it == m_scheduled.end())
        return;
    // Copied before the erase, which destroys the entry.
    const LocalNotification n = it->second.notification;
    m_scheduled.erase(it);
    emit fired(n);

    PhoneApp &app = PhoneApp::instance();
    // In front, the delegate gets it directly; it never enters m_delivered, so it cannot be opened
    // later, and no desktop notification or badge change occurs.
    if (app.isActive()) {
        qCInfo(lcLocal) << "received in front" << identifier;
        if (auto *delegate = app.delegate())
            delegate->applicationDidReceiveLocalNotification(app, n);
        return;
    }
    // Not in front: the desktop shows it and the badge takes its number.
    DesktopNotifier::instance().show(identifier, QStringLiteral("潮汐助手"), n.alertBody.value_or(QString()),
                                     n.alertAction.value_or(QString()), n.soundName.has_value());
    // A badge number of 0 leaves the badge as it is.
    if (n.applicationIconBadgeNumber != 0)
        app.setApplicationIconBadgeNumber(n.applicationIconBadgeNumber);
    m_delivered.emplace(identifier, n);
}

bool LocalNotificationCenter::openDeliveredNotification(quint64 identifier)
{
    const auto it = m_delivered.find(identifier);
    if (it == m_delivered.end())
        return false;
    const LocalNotification n = it->second;
    // Removed even when the program is not running, so a second attempt also returns false.
    m_delivered.erase(it);
    PhoneApp &app = PhoneApp::instance();
    if (!app.isRunning())
        return false;
    // n is captured by value because enterForeground may run deliver after this function returns.
    auto deliver = [&app, n] {
        if (auto *delegate = app.delegate())
            delegate->applicationDidReceiveLocalNotification(app, n);
    };
    // From the background, delivery happens as the program enters the foreground. From inactive,
    // delivery comes before becoming active. Otherwise it is delivered at once.
    switch (app.applicationState()) {
    case PhoneApp::State::Background:
        app.enterForeground(deliver);
        break;
    case PhoneApp::State::Inactive:
        deliver();
        app.becomeActive();
        break;
    default:
        deliver();
        break;
    }
    app.bringWindowToFront();
    return true;
}

// Unlike cancelAllLocalNotifications, the desktop is left alone, so DesktopNotifier keeps its open
// ids.
void LocalNotificationCenter::reset()
{
    for (const auto &[id, entry] : m_scheduled)
        Scheduler::instance().cancel(entry.task);
    m_scheduled.clear();
    m_delivered.clear();
}

} // namespace tide
