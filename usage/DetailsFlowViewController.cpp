/*
 * Builds the usage report page and switches between its daily and monthly views. viewDidLoad
 * builds things in a set order: first the daily report (a line graph inside a scroll view, with a
 * y-label strip sharing the same plot), then the segment strip, then the bar chart and caption,
 * and last it loads the monthly data. valueChanged swaps reports by detaching one report's widgets
 * with setParent(nullptr) and re-adding the other's, so the hidden report's widgets are parentless
 * and the destructor has to delete them. The monthly bars are always filled from the stored
 * months, either straight away, after a download, or after a failed one. The static series
 * builders do all the data shaping and touch no widget.
 */
#include "usage/DetailsFlowViewController.h"

#include "app/TabBarPlacement.h"
#include "common/HBarChartView.h"
#include "common/LineGraphTheme.h"
#include "common/NSDateAddtion.h"
#include "common/NSStringAddition.h"
#include "common/PushedPage.h"
#include "common/TabStripControl.h"
#include "common/UIColorColorHex.h"
#include "common/YlabelsAndLine.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/threads/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "service/HistoryFlowPortModels.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"
#include "store/UsageHistory.h"
#include "usage/LineGraphView.h"

#include <QDebug>
#include <QLabel>
#include <memory>

namespace {

const QString kPageName = QStringLiteral("DetailsFlowViewController");
// How long the message of a failed month download stays up.
constexpr qint64 kFailureMessageMs = 2000;

QColor systemGray()
{
    return QColor::fromRgbF(0.5f, 0.5f, 0.5f);
}

QSizeF pageSize()
{
    const QSize screen = tide::DeviceInfo::screenSize();
    // The navigation bar is taken off the screen height.
    return QSizeF(screen.width(), screen.height() - tide::NavigationBar::barHeight());
}

QList<HistoryMonthDatas> storedMonths()
{
    // A missing table gives an empty list, so the monthly chart then holds only the running month.
    return BVDataUsageDB::sharedBVDataUsageDB().queryHistoryMonthDatas().value_or(QList<HistoryMonthDatas>());
}

// A widget taken out of the page (no parent) is deleted with the page.
template <typename W>
void deleteIfLoose(const QPointer<W> &widget)
{
    // Widgets that still have a parent are deleted along with it; the QPointer is null if the
    // widget is already gone.
    if (widget && !widget->parentWidget())
        delete widget.data();
}

} // namespace

const QString DetailsFlowViewController::kDailyCaption = QStringLiteral("近期每日使用的流量");
const QString DetailsFlowViewController::kMonthlyCaption = QStringLiteral("近几个月使用的流量");

DetailsFlowViewController::DailySeries DetailsFlowViewController::dailySeriesFor(const QList<EveryDayFlowDatas> &rows)
{
    DailySeries series;
    // The chart runs forward in time: a day no later than the one drawn
    // before it is not drawn again (the padding up to yesterday of a list
    // that already holds today, rows out of order).
    QDate lastDay;
    auto append = [&series, &lastDay](const EveryDayFlowDatas &record) {
        const QDate day = QDate::fromString(record.EveryDayFlowbillday, QStringLiteral("yyyyMMdd"));
        // Rows with an unreadable date are always appended, with an empty label, and do not move
        // lastDay.
        if (day.isValid() && lastDay.isValid() && day <= lastDay)
            return;
        if (day.isValid())
            lastDay = day;
        // The stored total is in KB and is divided by 1024, e.g. "2048" gives "2.0".
        series.values << tide::cformat("%.1f", double(tide::floatValue(record.EveryDayFlowtotalres) / 1024.0f));
        series.labels << (day.isValid() ? day.toString(QStringLiteral("MM/dd")) : QString());
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The first row has no earlier row, so it goes in directly; every later row goes in
        // through the list that GetDaysBetweenDays returns for it and the row before it.
        if (i == 0) {
            append(rows[i]);
            continue;
        }
        for (const EveryDayFlowDatas &record : NSDateAddtion::GetDaysBetweenDays(rows[i - 1], rows[i]))
            append(record);
    }
    // An empty list gives an empty series, with no carrying up to yesterday.
    if (!rows.isEmpty()) {
        const QString yesterday =
            NSDateAddtion::dateBeforeDay(tide::Clock::now(), 1).toString(QStringLiteral("yyyyMMdd"));
        // A zero row dated yesterday is used as the far end to carry the chart up to yesterday; if
        // the last row is today, the filler days are not after it, and the check in append drops
        // them.
        if (rows.last().EveryDayFlowbillday != yesterday) {
            EveryDayFlowDatas carried;
            carried.EveryDayFlowbillday = yesterday;
            carried.EveryDayFlowtotalres = QStringLiteral("0");
            for (const EveryDayFlowDatas &record : NSDateAddtion::GetDaysBetweenDays(rows.last(), carried))
                append(record);
        }
    }
    return series;
}

DetailsFlowViewController::MonthlySeries
DetailsFlowViewController::monthlySeriesFor(const QList<HistoryMonthDatas> &months, const tide::Text &runningMonth)
{
    MonthlySeries series;
    // Rounded by printing with "%.1f" and parsing back, so "123.456" becomes 123.5, the same as
    // each stored month.
    const float running =
        tide::floatValue(tide::cformat("%.1f", double(tide::floatValue(runningMonth.value_or(QString())))));
    // Walked from the end because the stored months are newest first, which puts the oldest bar on
    // the left.
    for (qsizetype i = months.size() - 1; i >= 0; --i) {
        const HistoryMonthDatas &month = months[i];
        series.values << tide::floatValue(tide::cformat("%.1f", double(tide::floatValue(month.historyHasuse))));
        // Characters 4 and 5 of historyMonth give the month; intValue drops a leading zero, so
        // "03" shows as "3月".
        series.labels << tide::cformat("%d月", tide::intValue(month.historyMonth.mid(4, 2)));
    }
    // The running month is always appended last, so values and labels stay equal in length, with
    // at least one entry each.
    series.labels << QStringLiteral("本月");
    series.values << running;
    return series;
}

DetailsFlowViewController::DetailsFlowViewController(QObject *parent)
    : tide::ViewController(parent)
{
}

DetailsFlowViewController::~DetailsFlowViewController()
{
    // The report not shown lies outside the page's view.
    deleteIfLoose(m_view);
    deleteIfLoose(m_ylabel);
    deleteIfLoose(m_barChartView);
}

QRectF DetailsFlowViewController::chartBand() const
{
    const QSizeF page = pageSize();
    // Starting at 50 clears the strip, which spans y 5 to 45.
    return QRectF(0, 50, page.width(), page.height() - 212 - tide::DeviceInfo::statusBarAllowance());
}

void DetailsFlowViewController::viewDidLoad()
{
    tide::addPushedPageChrome(this, {.title = QStringLiteral("流量详情")});
    // Reset here because showEveryDayFlowView only ever raises it.
    m_MAX = 0;
    // The daily report must exist before showBarChartsAndDayView adds and lowers it, and the bar
    // chart must exist before the download, since refreshHistoryFlowWith skips the chart when it
    // is missing.
    m_view = showEveryDayFlowView();
    showSegmenSelect();
    showBarChartsAndDayView();
    downloadHistoryFlow();
}

void DetailsFlowViewController::showSegmenSelect()
{
    m_segment = new TabStripControl(QStringList{QStringLiteral("流量日报"), QStringLiteral("流量月报")});
    // The strip starts with no segment selected; the first tap selects one.
    m_segment->setSelectedSegmentIndex(-1);
    m_segment->setNamesImage(QStringLiteral("liuliangxqBg.png"));
    tide::setFrame(m_segment, QRectF(10, 5, 300, 40));
    m_segment->setSegmentBackgroundColor(UIColorColorHex::colorWithHexString(QStringLiteral("#838383")));
    tide::addSubview(view(), m_segment);
    m_segment->setControlEventBlock([this](int index, TabStripControl *) { valueChanged(index); });
}

void DetailsFlowViewController::valueChanged(int index)
{
    // Repeated taps on the report already shown do nothing, so no widget gets added twice.
    if (index == m_selectTag)
        return;
    m_selectTag = index;
    if (index == 0) {
        // Detaching takes the widget off the page without deleting it; the QPointer keeps it for
        // the next switch, and the destructor deletes it if it is still loose.
        if (m_barChartView)
            m_barChartView->setParent(nullptr);
        if (m_view)
            tide::addSubview(view(), m_view);
        if (m_ylabel)
            tide::addSubview(view(), m_ylabel);
        m_messageLabels->setText(kDailyCaption);
    } else {
        if (m_view)
            m_view->setParent(nullptr);
        if (m_ylabel)
            m_ylabel->setParent(nullptr);
        if (m_barChartView)
            tide::addSubview(view(), m_barChartView);
        m_messageLabels->setText(kMonthlyCaption);
    }
}

tide::ScrollView *DetailsFlowViewController::showEveryDayFlowView()
{
    using namespace tide::LineGraphTheme;
    m_everyDayFlowArray = BVDataUsageDB::sharedBVDataUsageDB().queryEveryDayFlowData().value_or(QList<EveryDayFlowDatas>());
    const DailySeries series = dailySeriesFor(m_everyDayFlowArray);

    auto plot = std::make_shared<tide::LineGraphPlot>();
    QList<tide::IndexedLabel> xLabels;
    for (qsizetype i = 0; i < series.values.size(); ++i) {
        const float value = tide::floatValue(series.values[i]);
        plot->plottingValues << tide::IndexedValue(int(i), double(value));
        // The y axis is 1.2 times the largest day, e.g. a 50 MB peak gives a 60 MB axis.
        if (value > m_MAX)
            m_MAX = value;
        xLabels << tide::IndexedLabel(int(i), series.labels.value(i));
    }
    plot->plottingPointsLabels = series.values;
    const QColor strokeColor = QColor::fromRgbF(151 / 255.0f, 182 / 255.0f, 106 / 255.0f, 1);
    plot->plotThemeAttributes = {
        {PlotFillColor, QColor::fromRgbF(233 / 255.0f, 239 / 255.0f, 222 / 255.0f, 1)},
        {PlotStrokeWidth, 2},
        {PlotStrokeColor, strokeColor},
        {PlotPointFillColor, strokeColor},
        {PlotPointValueFont, tide::Fonts::named(QStringLiteral("TrebuchetMS"), 18)},
    };

    const QColor labelColor = QColor::fromRgbF(0.48f, 0.48f, 0.49f, 0.4f);
    const QFont labelFont = tide::Fonts::named(QStringLiteral("TrebuchetMS"), 10);
    const QVariantMap theme = {
        {XAxisLabelColor, labelColor},
        {XAxisLabelFont, labelFont},
        {YAxisLabelColor, labelColor},
        {YAxisLabelFont, labelFont},
        {YAxisLabelSideMargins, 20},
        {PlotBackgroundLineColor, QColor::fromRgbF(0.8f, 0.8f, 0.8f, 0.4f)},
    };
    const double range = double(m_MAX) * 1.2;
    const QString suffix = QStringLiteral("MB");

    const QRectF band = chartBand();
    const qreal pageHeight = pageSize().height();
    // Each point gets a sixth of the page height in width, e.g. 10 points on a 480-point page make
    // the graph 800 wide; with no points it is one page height wide.
    const qreal graphWidth = series.values.isEmpty() ? pageHeight : pageHeight / 6 * series.values.size();
    m_lineGraph = new tide::LineGraphView(QRectF(0, 0, graphWidth, band.height()));
    m_lineGraph->setThemeAttributes(theme);
    m_lineGraph->setYAxisRange(range);
    m_lineGraph->setYAxisSuffix(suffix);
    m_lineGraph->setXAxisValues(xLabels);
    m_lineGraph->addPlot(plot);
    m_lineGraph->setupTheView();

    auto *scroll = new tide::ScrollView;
    tide::setFrame(scroll, band);
    tide::addSubview(scroll->contentView(), m_lineGraph);
    scroll->setContentSize(QSizeF(graphWidth, 0));
    // On a 320-point screen the newest days are in view.
    scroll->setContentOffset(QPointF(graphWidth - 320, 0));
    scroll->setScrollEnabled(true);
    scroll->setAlwaysBounceVertical(false);

    // The strip covers the band's left edge (60 points on a 320-wide band) with a white
    // background, and uses the same plot and range so its labels line up with the graph.
    m_ylabel = new YlabelsAndLine(QRectF(band.x(), band.y(), band.width() - 260, band.height()));
    tide::setBackgroundColor(m_ylabel, Qt::white);
    m_ylabel->setThemeAttributes(theme);
    m_ylabel->setYAxisRange(range);
    m_ylabel->setYAxisSuffix(suffix);
    m_ylabel->setXAxisValues(xLabels);
    m_ylabel->addPlot(plot);
    m_ylabel->setupTheView();
    tide::setTag(m_ylabel, kYLabelTag);
    tide::addSubview(view(), m_ylabel);
    return scroll;
}

void DetailsFlowViewController::showBarChartsAndDayView()
{
    // The daily report is what shows first, so a tap only switches when it picks the monthly one.
    m_selectTag = 0;
    if (m_view) {
        tide::addSubview(view(), m_view);
        // Lowered so the y-label strip, added earlier, stays on top of the graph's left edge.
        m_view->lower();
    }
    const QRectF band = chartBand();
    // Created without being added to the page; valueChanged adds it when the monthly report is
    // chosen.
    m_barChartView = new HBarChartView(band, QPointF(0, band.height()), {}, 100, {}, systemGray(),
                                       float(band.width()), 200, {});

    const int screenWidth = tide::DeviceInfo::screenSize().width();
    m_messageLabels = new QLabel;
    m_messageLabels->setTextFormat(Qt::PlainText);
    tide::setFrame(m_messageLabels, QRectF(0, band.y() + band.height() + 20, screenWidth, 30));
    m_messageLabels->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = m_messageLabels->palette();
    palette.setColor(QPalette::WindowText, systemGray());
    m_messageLabels->setPalette(palette);
    m_messageLabels->setFont(tide::Fonts::system(16));
    m_messageLabels->setAlignment(Qt::AlignCenter);
    m_messageLabels->setText(kDailyCaption);
    tide::addSubview(view(), m_messageLabels);
}

void DetailsFlowViewController::downloadHistoryFlow()
{
    // Stored months are used without a request when no download is due.
    if (!tide::UsageHistory::monthlyHistoryNeedsDownload()) {
        refreshHistoryFlowWith(storedMonths());
        return;
    }
    // Guarded so that a reply arriving after the page is destroyed does nothing.
    QPointer<DetailsFlowViewController> self(this);
    HistoryFlowPortModels::historyFlowUsageFlowWithSuccess(
        [self](const QList<HistoryMonthDatas> &) {
            // The request has stored the finished months by now.
            if (self)
                self->refreshHistoryFlowWith(storedMonths());
        },
        [self](const QString &message) {
            if (self)
                self->historyFailed(message);
        });
}

void DetailsFlowViewController::historyFailed(const QString &message)
{
    // Show what is known (the months stored earlier and the running month)
    // and say that the newest history could not be fetched.
    refreshHistoryFlowWith(storedMonths());
    auto *hud = tide::ProgressHUD::showHUDAddedTo(view(), true);
    hud->setMode(tide::ProgressHUD::Text);
    hud->setLabelText(message);
    // The message closes itself after kFailureMessageMs, 2 seconds.
    hud->hide(true, kFailureMessageMs);
}

void DetailsFlowViewController::refreshHistoryFlowWith(const QList<HistoryMonthDatas> &months)
{
    const MonthlySeries series = monthlySeriesFor(months, BVEncryptionKeyStore::stored(tide::keys::flowNowMonthkey));
    // The builder always returns matching, non-empty lists, so in practice this only skips calls
    // made before the bar chart exists.
    if (m_barChartView && series.values.size() == series.labels.size() && !series.values.isEmpty())
        m_barChartView->setMyValues(series.values, series.labels);
}

void DetailsFlowViewController::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    // The program's tab bar goes further down than other pages put it.
    tide::placeTabBars(this, 147);
    // Paired with endLogPageView in viewWillDisappear, so each logged page view covers one visit
    // to the page.
    tide::AnalyticsKit::beginLogPageView(kPageName);
}

void DetailsFlowViewController::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
}
