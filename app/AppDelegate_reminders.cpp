// The reminders' part of the application delegate: the arming flags and the
// timer's tick.
#include "app/AppDelegate.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcReminders, "tide.reminders")

void AppDelegate::setflag(int index, quint8 value)
{
    if (index < 0 || index >= kFlagCount)
        return;
    m_flag[size_t(index)] = value;
}

quint8 AppDelegate::flag(int index) const
{
    if (index < 0 || index >= kFlagCount)
        return 0;
    return m_flag[size_t(index)];
}

void AppDelegate::queryDatasAndSendIfSendNotification()
{
    qCInfo(lcReminders) << "reminder tick" << m_reminderTicks;
    ++m_reminderTicks;
    // The balance and package-balance queries and the threshold tests of
    // each tick come with the reminders.
}
