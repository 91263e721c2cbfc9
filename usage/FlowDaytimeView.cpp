/*
 * Builds one usage card: a white widget with a gauge sized to its dial picture, and three stacked
 * pairs of caption and value labels down its left side. The constructor stores the usage item and
 * tag but fills in no values. The value labels start empty and are reached through the header's
 * accessors.
 */
#include "usage/FlowDaytimeView.h"

#include "common/Gauge.h"
#include "platform/images/Images.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

#include <QLabel>

FlowDaytimeView::FlowDaytimeView(const QRectF &frame, const std::optional<UserFlowUsageDatas> &andDayTimeData,
                                 int andWithTags, QWidget *parent)
    : QWidget(parent)
    , m_userFlowUsages(andDayTimeData)
    , m_tag(andWithTags)
{
    tide::setFrame(this, frame);
    tide::setUserInteractionEnabled(this, true);
    tide::setBackgroundColor(this, Qt::white);

    // The gauge's frame takes the dial picture's own size, so the gauge is exactly as large as
    // that picture. It is placed at (130, 20).
    const QSizeF dial = tide::imageSize(QStringLiteral("biaopanchaozai.png"));
    m_usgePercent = new Gauge(QRectF(QPointF(130, 20), dial), this);
    tide::addSubview(this, m_usgePercent);
    showViews();
}

QLabel *FlowDaytimeView::makeLabel(const QRectF &frame, const QString &text, const QColor &colour, int points)
{
    // Each label is a child of the card, shows plain text, and takes no touches, so touches on a
    // label go to the card.
    auto *label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    tide::setFrame(label, frame);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setFont(tide::Fonts::system(points));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    tide::setUserInteractionEnabled(label, false);
    return label;
}

void FlowDaytimeView::showViews()
{
    const QColor caption("#888888");
    const QColor value("#333333");
    // One third of 200 (about 66.7) spaces the rows. Row n has its caption at y 10 + n·step and
    // its value at y 35 + n·step, so row 2 sits at 143.3 and 168.3.
    const qreal step = 200.0 / 3;
    // The first row's caption is built empty as well as its value. The other two captions get
    // fixed texts here and are not kept.
    m_flowUseSituation = makeLabel(QRectF(15, 10, 100, 20), QString(), caption, 15);
    m_mouthLabels = makeLabel(QRectF(15, 35, 100, 30), QString(), value, 17);
    makeLabel(QRectF(15, 10 + step, 100, 20), QStringLiteral("套餐剩余"), caption, 15);
    m_remainLabels = makeLabel(QRectF(15, 35 + step, 160, 20), QString(), value, 17);
    makeLabel(QRectF(15, 10 + 2 * step, 100, 20), QStringLiteral("套餐总量"), caption, 15);
    m_allLabels = makeLabel(QRectF(15, 35 + 2 * step, 160, 20), QString(), value, 17);
}
