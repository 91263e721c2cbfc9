#pragma once
// A row of picture-only segments of equal width, one selected at a time: each
// segment shows its icon, or its selected icon while selected. A tap on
// another segment selects it, emits valueChanged() and then calls the owner's
// callback with the new index. Used by the login screen (two ways of logging
// in) and the share page (ranking / own invitations).
#include <QRectF>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAbstractButton;
namespace tide {
class PictureView;
class IconButton;
} // namespace tide

class InvateAndRankSeg : public QWidget
{
    Q_OBJECT
public:
    using ControlEventBlock = std::function<void(int index, InvateAndRankSeg *control)>;

    // One segment per icon name, in order; segment 0 selected. The selected
    // names pair with the icons by index; a segment without one shows its icon
    // in the selected state too.
    InvateAndRankSeg(const QRectF &frame, const QStringList &Icons, const QStringList &selectedicons,
                     QWidget *parent = nullptr);
    // An empty control of the given frame.
    explicit InvateAndRankSeg(const QRectF &frame, QWidget *parent = nullptr);

    // Adds a button for the slot of that index (tag 100 + index). The width of
    // a slot is the control's width divided by count().
    void insertSegmentWithicon(const QString &icon, const QString &selectedicon, int atIndex, bool animated);

    // Shows the named image behind the buttons (an unknown name clears it).
    void setNamesImage(const QString &name);

    // Moves the selection without event or callback; an index that names no
    // segment is ignored.
    void setSelectedSegmentIndex(int index);
    int selectedSegmentIndex() const { return m_selectedSegmentIndex; }

    // The action of every segment button for a tap that ends inside it.
    void handleSelect(QAbstractButton *button);

    void setControlEventBlock(ControlEventBlock block) { m_controlEventBlock = std::move(block); }
    const ControlEventBlock &controlEventBlock() const { return m_controlEventBlock; }
    tide::PictureView *bgImgView() const { return m_bgImgView; }
    void setBgImgView(tide::PictureView *view) { m_bgImgView = view; }
    int count() const { return m_count; }
    void setCount(int count) { m_count = count; }

    // The segment button at an index (found by its tag), or nullptr.
    tide::IconButton *segmentButton(int index) const;

signals:
    // The value-changed control event, sent before the callback runs.
    void valueChanged();

private:
    int m_selectedSegmentIndex = 0;
    ControlEventBlock m_controlEventBlock;
    tide::PictureView *m_bgImgView = nullptr;
    int m_count = 0;
};
