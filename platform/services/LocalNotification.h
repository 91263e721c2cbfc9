#pragma once
// One local notification as the program schedules it: when it fires, what it
// says, the sound and badge it asks for, and the caller's own information.
#include "platform/Text.h"

#include <QDateTime>
#include <QTimeZone>
#include <QVariantMap>

namespace tide {

struct LocalNotification
{
    // The sound name that stands for the system's default notification sound.
    static inline const QString defaultSoundName = QStringLiteral("UILocalNotificationDefaultSoundName");

    QDateTime fireDate;          // invalid: fires at once
    QTimeZone timeZone;          // the zone the date was meant in (informative)
    Text alertBody;              // the text shown
    Text alertAction;            // the action button's text, when shown
    Text soundName;              // absent: silent
    int applicationIconBadgeNumber = 0; // 0: the badge is left as it is
    QVariantMap userInfo;        // handed back on receipt

    // Given by the notification centre when scheduled; 0 before.
    quint64 identifier = 0;
};

} // namespace tide
