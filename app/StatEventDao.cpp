/*
 * Forwards one usage event to the analytics kit. Because QVariantMap::insert overwrites an
 * existing key, the count replaces any count value the caller supplied.
 */
#include "app/StatEventDao.h"

#include "platform/services/AnalyticsKit.h"

void StatEventDao::tallyEvent(const QString &event, const std::optional<QVariantMap> &attributes,
                              const QVariant &number)
{
    QVariantMap dictionary = attributes.value_or(QVariantMap());
    dictionary.insert(QString::fromLatin1(tide::events::countAttribute), number.toString());
    tide::AnalyticsKit::event(event, dictionary);
}
