#pragma once
// One always-visited site of the navigation page: its picture, its name and
// its visit count behind a small eye. A long press on a site from the
// history puts the cell into edit mode: the panel rocks and shows a delete
// button in its top right corner.
#include "common/LineLabel.h"
#include "common/WeakInterface.h"
#include "navigation/LongPressGestureRecognizer.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "store/HistoryWebDatas.h"

#include <QLabel>
#include <QPointer>
#include <optional>

namespace tide {
class Animation;
}
class AlwaysVisitedCellItem;
class RockingEffect;

class AlwaysVisitedCellItemDelegate
{
public:
    virtual ~AlwaysVisitedCellItemDelegate() = default;
    // A long press has put a cell into edit mode.
    virtual void PanGesttureHappen(tide::LongPressGestureRecognizer *) {}
    // A cell's delete button was tapped (the cell has left edit mode).
    virtual void shanchuBtnClickDelegate(AlwaysVisitedCellItem *) {}
};

class AlwaysVisitedCellItem : public tide::CollectionViewCell
{
    Q_OBJECT
public:
    // The register's mark of these cells' long presses.
    static constexpr int kLongPressMark = 1;
    static constexpr qreal kRockAngle = 0.1; // radians

    explicit AlwaysVisitedCellItem(const QRectF &frame, QWidget *parent = nullptr);
    // A cell that goes while its press is held lets the register go.
    ~AlwaysVisitedCellItem() override;

    QWidget *animationVIew() const { return m_animationVIew; }
    tide::ImageView *TuPianImgView() const { return m_TuPianImgView; }
    // The site's name: one line, cut at the end with "…" when it is wider.
    tide::LineLabel *WebName() const { return m_WebName; }
    tide::ImageView *eyesImgView() const { return m_eyesImgView; }
    QLabel *visitedNum() const { return m_visitedNum; }
    tide::Button *shanchuBtn() const { return m_shanchuBtn; }
    tide::LongPressGestureRecognizer *longPressGes() const { return m_longPressGes; }

    const std::optional<HistoryWebDatas> &myHistoryWebData() const { return m_myHistoryWebData; }
    void setMyHistoryWebData(const std::optional<HistoryWebDatas> &site);

    tide::IndexPath indexPath() const { return m_indexPath; }
    void setIndexPath(const tide::IndexPath &indexPath) { m_indexPath = indexPath; }

    bool editing() const { return m_editing; }
    void setEditing(bool editing);

    AlwaysVisitedCellItemDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(AlwaysVisitedCellItemDelegate *delegate) { m_delegate = delegate; }

    // The long press's questions and reports (also for tests).
    bool gestureRecognizerShouldBegin(tide::LongPressGestureRecognizer *recognizer);
    void longPressAction(tide::LongPressGestureRecognizer *recognizer);
    // The delete button's action.
    void shanchuAction();

    // The panel's rotation now, in radians.
    qreal rotation() const;

    // Reused for another site: a press under way on the old one ends and
    // lets the register go.
    void prepareForReuse() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutForSize(const QSizeF &size);
    void rock(qreal from, qreal to);
    void stopAnimation();
    void releaseLongPressMark();

    QWidget *m_animationVIew;
    tide::ImageView *m_TuPianImgView;
    tide::LineLabel *m_WebName;
    tide::ImageView *m_eyesImgView;
    QLabel *m_visitedNum;
    tide::Button *m_shanchuBtn;
    tide::LongPressGestureRecognizer *m_longPressGes;
    RockingEffect *m_effect;
    QPointer<tide::Animation> m_animation;
    std::optional<HistoryWebDatas> m_myHistoryWebData;
    tide::IndexPath m_indexPath;
    bool m_editing = false;
    // This cell's press put the mark into the register.
    bool m_holdsLongPressMark = false;
    tide::WeakInterface<AlwaysVisitedCellItemDelegate> m_delegate;
};
