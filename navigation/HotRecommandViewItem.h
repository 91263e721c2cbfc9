/*
 * A delegate interface receives taps on the card's picture. The card keeps both the whole
 * promotion list and the single promotion on show. Setting the list passes its first entry on as
 * the shown promotion.
 */
#pragma once
// The hot-recommendations card: the picture of the first current promotion.
#include "common/WeakInterface.h"
#include "navigation/RecommendButton.h"
#include "store/ManageDatasPort.h"

#include <QList>
#include <QRectF>
#include <QWidget>
#include <optional>

// Implemented by whoever handles the card's taps; the card only calls it when the tapped button
// carries promotion data.
class HotRecommandViewItemDelegate
{
public:
    virtual ~HotRecommandViewItemDelegate() = default;
    // The promotion's picture was tapped.
    virtual void HotRecommandBtnClick(RecommendButton *button) = 0;
};

class HotRecommandViewItem : public QWidget
{
    Q_OBJECT
public:
    explicit HotRecommandViewItem(const QRectF &frame, QWidget *parent = nullptr);

    RecommendButton *TuJianTuPianView() const { return m_TuJianTuPianView; }
    const std::optional<ManageDatasPort> &tuJianData() const { return m_tuJianData; }
    void setTuJianData(const std::optional<ManageDatasPort> &promotion);
    const std::optional<QList<ManageDatasPort>> &tuiJianSouceArray() const { return m_source; }
    void setTuiJianSouceArray(const std::optional<QList<ManageDatasPort>> &promotions);

    HotRecommandViewItemDelegate *delegate() const { return m_delegate.get(); }
    // The delegate is not owned by the card; it is held through tide::WeakInterface.
    void setDelegate(HotRecommandViewItemDelegate *delegate) { m_delegate = delegate; }

private:
    // Created in the constructor as a child of the card, so Qt deletes it along with the card.
    RecommendButton *m_TuJianTuPianView;
    std::optional<ManageDatasPort> m_tuJianData;
    // The full list from setTuiJianSouceArray; entries after the first are only stored.
    std::optional<QList<ManageDatasPort>> m_source;
    tide::WeakInterface<HotRecommandViewItemDelegate> m_delegate;
};
