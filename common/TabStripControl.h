#pragma once
// A strip of equal segments, side by side (or stacked), one of them selected.
// Each segment is a TabStripSegmentView; behind them lies one background
// view showing a named image or, when there is none, a rounded grey
// background the control draws itself. A tap on a segment that is not
// selected selects it, emits valueChanged() and then calls the owner's
// callback with the new index; setting the selection from code is silent.
#include "common/TabStripSegmentView.h"

#include <QList>
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace tide {
class PictureView;
}

class TabStripControl : public QWidget
{
    Q_OBJECT
public:
    using ControlEventBlock = std::function<void(int index, TabStripControl *control)>;

    // The defaults, no segments, frame (10, 0, 300, 44): callers set their own
    // frame afterwards.
    explicit TabStripControl(QWidget *parent = nullptr);
    // One text segment per title, in order; the first one is selected.
    explicit TabStripControl(const QStringList &items, QWidget *parent = nullptr);

    static TabStripControl *initWithTitles(const QStringList &titles, QWidget *parent = nullptr);
    static TabStripControl *initWithTitles(const QStringList &titles, const QList<QPixmap> &icons,
                                           QWidget *parent = nullptr);
    static TabStripControl *initWithIcons(const QList<QPixmap> &icons, QWidget *parent = nullptr);
    static TabStripControl *initWithIcons(const QStringList &icons, const QStringList &selectedicons,
                                          QWidget *parent = nullptr);

    // Inserting a segment: an index beyond the end appends (negative ones
    // too); a selection at or after the index moves up with its segment, and
    // the first segment put into a control without selection is selected.
    void insertSegmentWithTitle(const tide::Text &title, const QPixmap &image, int atIndex, bool animated);
    void insertSegmentWithTitle(const tide::Text &title, int atIndex, bool animated);
    void insertSegmentWithImage(const QPixmap &image, int atIndex, bool animated);
    // A picture-only segment of two named pictures (normal, selected), untinted.
    void insertSegmentWithicon(const QString &icon, const QString &selectedicon, int atIndex, bool animated);
    // Takes a segment out (animated: it fades out over 0.4 s). A selection
    // after it moves down with its segment; a removed selected segment hands
    // the selection, silently, to the nearest enabled segment.
    void removeSegmentAtIndex(int index, bool animated);
    int firstEnabledSegmentIndexNearIndex(int index) const;
    void removeAllSegments();

    QPixmap imageForSegmentAtIndex(int index) const;
    tide::Text titleForSegmentAtIndex(int index) const;
    void setImage(const QPixmap &image, int forSegmentAtIndex);
    void setTitle(const tide::Text &title, int forSegmentAtIndex);
    int numberOfSegments() const { return int(m_items.size()); }
    using QWidget::setEnabled;
    void setEnabled(bool enabled, int forSegmentAtIndex);
    bool isEnabledForSegmentAtIndex(int index) const;
    void setWidth(qreal width, int forSegmentAtIndex);
    qreal widthForSegmentAtIndex(int index) const;
    void setTextAttributes(const tide::TextAttributes &attributes, tide::ControlState forState);
    void setImageColor(const QColor &color, tide::ControlState forState);
    void setSegmentViewLayout(int layout);
    int segmentViewLayout() const { return m_segmentViewLayout; }

    // The background image by name; a name without an image leaves the
    // drawn background to the next layout pass.
    void setNamesImage(const tide::Text &name);
    tide::Text namesImage() const { return m_namesImage; }
    void setSegmentBackgroundColor(const std::optional<QColor> &color);
    std::optional<QColor> segmentBackgroundColor() const { return m_segmentBackgroundColor; }
    void setControlEventBlock(ControlEventBlock block) { m_controlEventBlock = std::move(block); }
    const ControlEventBlock &controlEventBlock() const { return m_controlEventBlock; }

    // Moves the selection silently; −1 selects nothing, an index that names no
    // segment is ignored.
    void setSelectedSegmentIndex(int index);
    int selectedSegmentIndex() const { return m_selectedSegmentIndex; }

    // The action of every segment for a tap that ends inside it.
    void handleSelect(TabStripSegmentView *segment);

    void layoutSubviews();
    void layoutSegments();
    void setNeedsLayout();
    void layoutIfNeeded();
    // The drawn background at the current size.
    tide::StretchableImage defaultBackgroundImage() const;
    TabStripSegmentView *segmentAtIndex(int index) const;

    // Plain accessors.
    int layoutOrientation() const { return m_layoutOrientation; }
    void setLayoutOrientation(int orientation);
    QColor baseColor() const { return m_baseColor; }
    void setBaseColor(const QColor &color) { m_baseColor = color; }
    QColor strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const QColor &color) { m_strokeColor = color; }
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width) { m_strokeWidth = width; }
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius) { m_cornerRadius = radius; }
    QColor imageColor() const { return m_imageColor; }
    void setImageColor(const QColor &color) { m_imageColor = color; }
    QColor selectedImageColor() const { return m_selectedImageColor; }
    void setSelectedImageColor(const QColor &color) { m_selectedImageColor = color; }
    const QList<TabStripSegmentView *> &items() const { return m_items; }
    tide::PictureView *backgroundView() const { return m_backgroundView; }
    tide::EdgeInsets segmentEdgeInsets() const { return m_segmentEdgeInsets; }
    void setSegmentEdgeInsets(const tide::EdgeInsets &insets);
    std::optional<tide::TextAttributes> segmentTextAttributes() const { return m_segmentTextAttributes; }

signals:
    // The value-changed control event, sent before the callback runs.
    void valueChanged();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int m_layoutOrientation = 0;
    int m_segmentViewLayout = 0;
    ControlEventBlock m_controlEventBlock;
    QColor m_baseColor;
    QColor m_strokeColor;
    qreal m_strokeWidth = 2.0;
    qreal m_cornerRadius = 4.0;
    tide::Text m_namesImage;
    std::optional<QColor> m_segmentBackgroundColor;
    QColor m_imageColor;
    QColor m_selectedImageColor;
    QList<TabStripSegmentView *> m_items;
    tide::PictureView *m_backgroundView = nullptr;
    tide::EdgeInsets m_segmentEdgeInsets;
    std::optional<tide::TextAttributes> m_segmentTextAttributes;
    int m_selectedSegmentIndex = -1;
    bool m_layoutPending = false;
    QSizeF m_laidOutSize{-1, -1};
};
