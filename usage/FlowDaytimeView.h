#pragma once
// One usage card of the home tab: three rows of caption and value (used,
// remaining, total) and the dial gauge of the used share.
#include "store/UserFlowUsageDatas.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <optional>

class Gauge;
class QLabel;

class FlowDaytimeView : public QWidget
{
    Q_OBJECT
public:
    // The item is kept; the card's texts are set by its owner.
    FlowDaytimeView(const QRectF &frame, const std::optional<UserFlowUsageDatas> &andDayTimeData, int andWithTags,
                    QWidget *parent = nullptr);

    // Builds the three rows of labels (the constructor calls it).
    void showViews();

    QLabel *mouthLabels() const { return m_mouthLabels; }
    QLabel *remainLabels() const { return m_remainLabels; }
    QLabel *allLabels() const { return m_allLabels; }
    QLabel *flowUseSituation() const { return m_flowUseSituation; }
    Gauge *usgePercent() const { return m_usgePercent; }
    const std::optional<UserFlowUsageDatas> &userFlowUsages() const { return m_userFlowUsages; }
    int tag() const { return m_tag; }

private:
    QLabel *makeLabel(const QRectF &frame, const QString &text, const QColor &colour, int points);

    std::optional<UserFlowUsageDatas> m_userFlowUsages;
    int m_tag = 0;
    QLabel *m_mouthLabels = nullptr;
    QLabel *m_remainLabels = nullptr;
    QLabel *m_allLabels = nullptr;
    QLabel *m_flowUseSituation = nullptr;
    Gauge *m_usgePercent = nullptr;
};
