#include "app/StatEventDao.h"

#include "platform/AnalyticsKit.h"

#include <QStringList>

namespace tide::events {

const QStringList &all()
{
    static const QStringList names = {
        GetPush,      MainFlow,  MealDetail,   FlowDetail, FlowManage, ClickFlowBao,
        ClikFlowBanner, NowOrder, SureOrder,   SuccessOrder, Charge,   NavWeb,
        NavCard,      SearchSort, ClickHotWord, ClickSearch, CXZSSafri,
    };
    return names;
}

} // namespace tide::events

void StatEventDao::tallyEvent(const QString &event, const std::optional<QVariantMap> &attributes,
                              const QVariant &number)
{
    QVariantMap dictionary = attributes.value_or(QVariantMap());
    dictionary.insert(QString::fromLatin1(tide::events::countAttribute), number.toString());
    tide::AnalyticsKit::event(event, dictionary);
}
