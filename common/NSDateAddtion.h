#pragma once
// Calendar helpers of the usage screens. Every result is a local midnight in
// the program's zone (tide::Clock::zone()), built from a year, a month and a
// day that the calendar normalises: month 0 is December of the year before,
// month 13 January of the year after, day 0 the last day of the month before.
// Day arithmetic is calendar arithmetic, right across daylight-saving changes.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <type_traits>

class NSDateAddtion
{
public:
    // The 1st of month m of the current year.
    static QDateTime date1stDayOfBeforeMonth(int m);
    // The last day of month m of the current year.
    static QDateTime dateLastDayOfBeforeMonth(int m);
    // Midnight of the day n days before the date's day.
    static QDateTime dateBeforeDay(const QDateTime &date, int n);
    // The date's day in month m of the date's year, at midnight.
    static QDateTime dateBeforeMonth(const QDateTime &date, int m);

    // The day list that fills the gaps of the daily usage history between the
    // record of an earlier day and the record of a later one (days written
    // "yyyyMMdd" in EveryDayFlowbillday, totals in EveryDayFlowtotalres):
    // one new record per day after the earlier day up to the later one, the
    // gap days with total "0", the last with the later total as "%.1f". When
    // the days are consecutive, equal, in the wrong order or not days at all,
    // the list holds the later record alone.
    //
    // DayRecord is the day record as a value with public QString fields, or a
    // std::shared_ptr to one.
    template <typename DayRecord>
    static QList<DayRecord> GetDaysBetweenDays(const DayRecord &earlier, const DayRecord &AndAnotherData)
    {
        const auto days = gapDays(fields(earlier).EveryDayFlowbillday, fields(AndAnotherData).EveryDayFlowbillday,
                                  fields(AndAnotherData).EveryDayFlowtotalres);
        if (!days)
            return {AndAnotherData};
        QList<DayRecord> list;
        list.reserve(days->size());
        for (const auto &[billday, total] : *days) {
            DayRecord record = makeRecord<DayRecord>();
            fields(record).EveryDayFlowbillday = billday;
            fields(record).EveryDayFlowtotalres = total;
            list.append(record);
        }
        return list;
    }

    // The days and totals of the list above; nothing when the later record
    // stands alone.
    static std::optional<QList<std::pair<QString, QString>>> gapDays(const QString &earlierDay, const QString &laterDay,
                                                                     const QString &laterTotal);

    // The calendar's normalisation: the date of (year, month, day) with the
    // month and day allowed out of their ranges.
    static QDate normalisedDate(int year, int month, int day);

private:
    template <typename T>
    struct IsSharedPtr : std::false_type
    {
    };
    template <typename T>
    struct IsSharedPtr<std::shared_ptr<T>> : std::true_type
    {
    };

    template <typename R>
    static auto &fields(R &record)
    {
        if constexpr (IsSharedPtr<std::remove_const_t<R>>::value)
            return *record;
        else
            return record;
    }

    template <typename R>
    static R makeRecord()
    {
        if constexpr (IsSharedPtr<R>::value)
            return std::make_shared<typename R::element_type>();
        else
            return R{};
    }
};
