#pragma once
// The bar of three columns under the usage cards of the home tab: the data
// used today ("今日已用"), the data used beyond the package ("套餐外流量",
// red with a warning icon while above 0) and the days left in the billing
// period ("距结算日"). It reads the totals table, today's metered row and the
// key store itself; it sends no request. Amounts are shown in MB with one
// decimal and the suffix "M".
#include "platform/ui/ImageView.h"
#include "store/UserFlowAll.h"

#include <QDate>
#include <QLabel>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>
#include <optional>

class AllFlowDetailBar : public QWidget
{
    Q_OBJECT
public:
    // Every value shows "---"; the warning icon is not on the bar.
    explicit AllFlowDetailBar(const QRectF &frame, QWidget *parent = nullptr);
    // The pictures a new bar holds: the warning icon and the frame.
    static QStringList pictureNames();

    // Recomputes the three columns: today's use (todayUseMegabytes), the use
    // beyond the package ("beyondFlownew") and the days left to the record's
    // billing-period end.
    void refreshData(const UserFlowAll &allFlow);
    // Today's use, in bytes.
    void setTody(qint32 bytes);
    // The use beyond the package, in MB.
    void setBeyond(float megabytes);

    QLabel *dayLabels() const { return m_dayLabels; }
    QLabel *ExpendLabels() const { return m_ExpendLabels; }
    QLabel *timeLabels() const { return m_timeLabels; }
    tide::ImageView *warningIMGV() const { return m_warningIMGV; }
    // Whether the warning icon is on the bar.
    bool showsWarning() const;

    // ---- the figures, for the bar and the home tab ----
    // Today's use in MB: the last stored totals' "todayuse", or, when the
    // portal has no figure for it ("-1"), today's metered cellular bytes
    // (0 without a full metered row, 0 above 5000 MB, which no day reaches,
    // and 0 below zero: an interface that dropped out of a reading lowers
    // the day until it comes back). 0 without stored totals.
    static double todayUseMegabytes();
    // The same in bytes for setTody: cut to a whole number, at most the
    // largest 32-bit count.
    static qint32 bytesForTody(double megabytes);
    // The number the third column shows: the whole days from today to the
    // billing-period end, or, when that end is missing, unreadable, past or
    // more than 31 days ahead, to the last day of the current month; plus
    // one, so that the last day itself counts.
    static int daysLeft(const tide::Text &payEndTime, const QDate &today);
    // The use beyond the package stored by the last reply, 0 when none.
    static float storedBeyond();

private:
    QLabel *valueLabel(const QRectF &frame, Qt::Alignment alignment);

    QPointer<QLabel> m_dayLabels;
    QPointer<QLabel> m_ExpendLabels;
    QPointer<QLabel> m_timeLabels;
    QPointer<tide::ImageView> m_warningIMGV;
};
