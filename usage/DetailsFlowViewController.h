#pragma once
// The usage report page, pushed by the usage tab: the daily report (a
// scrolling line graph of the stored day rows) and the monthly report (bars of
// the past billing months and the running month), switched by a two-segment
// strip under the navigation bar. The daily report reads the store only; the
// monthly one shows the stored months when they were downloaded this calendar
// month, and otherwise asks the portal for them first.
#include "common/HBarChartView.h"
#include "common/TabStripControl.h"
#include "common/YlabelsAndLine.h"
#include "platform/Text.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "store/EveryDayFlowDatas.h"
#include "store/HistoryMonthDatas.h"
#include "usage/LineGraphView.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStringList>

class DetailsFlowViewController : public tide::ViewController
{
    Q_OBJECT
public:
    // The caption under the chart band for each report.
    static const QString kDailyCaption;   // "近期每日使用的流量"
    static const QString kMonthlyCaption; // "近几个月使用的流量"
    static constexpr int kYLabelTag = 7758;

    // The daily series of the stored day rows (oldest first): the days
    // between rows filled in with 0, carried on with 0 up to yesterday, each
    // day's KB total as MB ("%.1f") and its label "MM/dd".
    struct DailySeries
    {
        QStringList values;
        QStringList labels;
    };
    static DailySeries dailySeriesFor(const QList<EveryDayFlowDatas> &rows);

    // The monthly bars of the stored months (newest first), oldest month
    // first, then "本月" with the amount used so far this month (the text
    // stored under "flowNowMonthkey"; absent or no number counts as 0).
    struct MonthlySeries
    {
        QList<float> values;
        QStringList labels;
    };
    static MonthlySeries monthlySeriesFor(const QList<HistoryMonthDatas> &months, const tide::Text &runningMonth);

    explicit DetailsFlowViewController(QObject *parent = nullptr);
    ~DetailsFlowViewController() override;

    int selectTag() const { return m_selectTag; }
    float maxValue() const { return m_MAX; }
    const QList<EveryDayFlowDatas> &everyDayFlowArray() const { return m_everyDayFlowArray; }
    tide::ScrollView *dailyScrollView() const { return m_view; }
    tide::LineGraphView *lineGraph() const { return m_lineGraph; }
    YlabelsAndLine *ylabel() const { return m_ylabel; }
    HBarChartView *barChartView() const { return m_barChartView; }
    QLabel *messageLabels() const { return m_messageLabels; }
    TabStripControl *segment() const { return m_segment; }

    void showSegmenSelect();
    void valueChanged(int index);
    tide::ScrollView *showEveryDayFlowView();
    void showBarChartsAndDayView();
    void downloadHistoryFlow();
    void refreshHistoryFlowWith(const QList<HistoryMonthDatas> &months);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    // The chart band that both reports share: (0, 50, W, H - 212 - s).
    QRectF chartBand() const;
    void historyFailed(const QString &message);

    int m_selectTag = 0;
    float m_MAX = 0;
    QList<EveryDayFlowDatas> m_everyDayFlowArray;
    QPointer<tide::ScrollView> m_view;
    QPointer<tide::LineGraphView> m_lineGraph;
    QPointer<YlabelsAndLine> m_ylabel;
    QPointer<HBarChartView> m_barChartView;
    QPointer<QLabel> m_messageLabels;
    QPointer<TabStripControl> m_segment;
};
