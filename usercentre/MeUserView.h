#pragma once
// The account page's panel of four figures: the balance and the current
// bill in yuan, and the free text messages and voice minutes used out of
// their totals.
#include "store/ChargePortDatas.h"
#include "store/MeUserOpinData.h"

#include <QLabel>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <optional>

class MeUserView : public QWidget
{
    Q_OBJECT
public:
    explicit MeUserView(const QRectF &frame, QWidget *parent = nullptr);

    // Keeps the record and shows its balance and bill with two decimals.
    void setChargePointDatas(const ChargePortDatas &data);
    const std::optional<ChargePortDatas> &chargePointDatas() const { return m_chargePointDatas; }
    // The record is not read (nor kept): the free counts are shown anew from
    // the key store.
    void setMeuserOpinData(const MeUserOpinData &data);
    std::optional<MeUserOpinData> meuserOpinData() const { return std::nullopt; }

    QLabel *pageRemanLabel() const { return m_pageRemanLabel; }
    QLabel *pageUseLabe() const { return m_pageUseLabe; }
    QLabel *noteAllLabel() const { return m_noteAllLabel; }
    QLabel *noteUseLabel() const { return m_noteUseLabel; }
    QLabel *timeAllLabel() const { return m_timeAllLabel; }
    QLabel *timeUseLabel() const { return m_timeUseLabel; }

private:
    std::optional<ChargePortDatas> m_chargePointDatas;
    QPointer<QLabel> m_pageRemanLabel;
    QPointer<QLabel> m_pageUseLabe;
    QPointer<QLabel> m_noteAllLabel;
    QPointer<QLabel> m_noteUseLabel;
    QPointer<QLabel> m_timeAllLabel;
    QPointer<QLabel> m_timeUseLabel;
};
