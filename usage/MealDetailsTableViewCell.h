#pragma once
// One row of the package details page: the type badge and the item's name,
// the usage bar with the used and total amounts written over it, and, when
// the row is open, the validity period and the remark; an arrow to open and
// close the row, a separator line at its foot and a stamp on items no longer
// in force.
#include "platform/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "usage/UseflowUsageCellDatas.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <memory>

class MealDetailsTableViewCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTimeLabelTag = 301;
    static constexpr int kRemarkLabelTag = 302;

    explicit MealDetailsTableViewCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);
    ~MealDetailsTableViewCell() override;

    // The badge character of the item's type code; none for an unknown code.
    static tide::Text getStrWithmealDetailPotems(const UseflowUsageCellDatas &record);
    // The share of the total used: used / total when total > 0, else 1 when
    // something was used, else 0.
    static float usageRatio(const UseflowUsageCellDatas &record);
    // Whether the item is in force now: not disabled and not ended (an end
    // time that cannot be read does not end it).
    static bool isInForce(const UserFlowUsageDatas &record);

    QWidget *contentView() const { return m_contentView; }
    QLabel *mealTitleLabel() const { return m_mealTitleLabel; }
    QLabel *TitleSublabel() const { return m_TitleSublabel; }
    QWidget *mealHasUseView() const { return m_mealHasUseView; }
    QLabel *labelP() const { return m_labelP; }
    QLabel *timeLabel() const { return m_timeLabel; }
    QLabel *remarkLabel() const { return m_remarkLabel; }
    tide::Button *arrowBtn() const { return m_arrowBtn; }
    tide::ImageView *xianImgView() const { return m_xianImgView; }
    tide::ImageView *invalid() const { return m_invalid; }
    const std::shared_ptr<UseflowUsageCellDatas> &mealDetailPotems() const { return m_mealDetailPotems; }
    float currentheight() const { return m_currentheight; }
    float subViewHeight() const { return m_subViewHeight; }

    void showCells();
    void setMealDetailPotems(const std::shared_ptr<UseflowUsageCellDatas> &record);
    // What the page does before showing another record in a reused cell:
    // the stamp, the period and the remark of the last record go.
    void prepareForRecord();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void removeTaggedParts();

    QWidget *m_contentView = nullptr;
    QPointer<QLabel> m_mealTitleLabel;
    QPointer<QLabel> m_TitleSublabel;
    QPointer<QWidget> m_track;
    QPointer<QWidget> m_mealHasUseView;
    QPointer<QLabel> m_labelP;
    QPointer<QLabel> m_timeLabel;
    QPointer<QLabel> m_remarkLabel;
    QPointer<tide::Button> m_arrowBtn;
    QPointer<tide::ImageView> m_xianImgView;
    QPointer<tide::ImageView> m_invalid;
    std::shared_ptr<UseflowUsageCellDatas> m_mealDetailPotems;
    float m_currentheight = 0;
    float m_subViewHeight = 0;
};
