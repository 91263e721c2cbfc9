#pragma once
// One segment of the tab strip: a button with an optional picture and a title,
// side by side (layout 0) or the picture above the title (layout 1). While
// selected it shows a grey rounded background it draws itself and a white
// title; otherwise no background and a light grey title.
#include "common/PictureView.h"
#include "platform/Text.h"
#include "platform/ui/ShownPicture.h"

#include <QAbstractButton>
#include <QFont>
#include <QMap>
#include <optional>

namespace tide {

// The states a segment keeps its title, colours and pictures for; a state
// without its own value shows the normal state's.
enum class ControlState { Normal, Highlighted, Selected, Disabled };

// Edge insets, written (top, left, bottom, right) like the phone's.
struct EdgeInsets
{
    qreal top = 0, left = 0, bottom = 0, right = 0;
    QRectF inset(const QRectF &r) const { return r.adjusted(left, top, -right, -bottom); }
    bool operator==(const EdgeInsets &) const = default;
};

// Title text attributes: every entry is optional, a missing one changes
// nothing.
struct TextAttributes
{
    std::optional<QFont> font;
    std::optional<QColor> textColor;
    std::optional<QColor> textShadowColor;
    std::optional<QPointF> textShadowOffset;
};

} // namespace tide

class TabStripSegmentView : public QAbstractButton
{
    Q_OBJECT
public:
    // A new segment of empty frame (the tab strip lays it out).
    explicit TabStripSegmentView(QWidget *parent = nullptr);
    TabStripSegmentView(const QRectF &frame, QWidget *parent = nullptr);

    // The class-wide look: light grey title (white when selected), black
    // title shadow. Runs once; every new segment starts from it.
    static void initialize();

    // 0: picture and title side by side; 1: picture above title. Sets the
    // title, picture and content insets for the layout.
    void setViewLayout(int layout);
    int viewLayout() const { return m_viewLayout; }

    // Font (all states), title colour and shadow colour (the given state),
    // shadow offset.
    void setTextAttributes(const tide::TextAttributes &attributes, tide::ControlState forState);

    // The colour the tab strip hands down. A different colour after the
    // backgrounds were drawn draws them again (they always use the strip's
    // grey, "#838383").
    void setImageBackgroundColor(const std::optional<QColor> &color);
    std::optional<QColor> imageBackgroundColor() const { return m_imageBackgroundColor; }
    void setSelectedImageBackgroundColor(const std::optional<QColor> &color) { m_selectedImageBackgroundColor = color; }
    std::optional<QColor> selectedImageBackgroundColor() const { return m_selectedImageBackgroundColor; }
    void setCornerRadius(qreal radius) { m_cornerRadius = radius; }
    qreal cornerRadius() const { return m_cornerRadius; }

    // Sets the normal and selected backgrounds from the two operations below.
    void updateBackgrounds();
    std::optional<tide::StretchableImage> normalBackgroundImage() const;
    // The selected background drawn at the current size.
    tide::StretchableImage selectedBackgroundImage() const;

    // The layout pass; setNeedsLayout() asks for one, layoutIfNeeded() runs a
    // pending one now.
    void layoutSubviews();
    void setNeedsLayout();
    void layoutIfNeeded();

    // Button contents per state.
    void setTitle(const tide::Text &title, tide::ControlState forState);
    tide::Text title(tide::ControlState forState) const;
    void setImage(const QPixmap &image, tide::ControlState forState);
    QPixmap image(tide::ControlState forState) const;
    std::optional<tide::StretchableImage> backgroundImage(tide::ControlState forState) const;
    void setTitleColor(const QColor &color, tide::ControlState forState);
    QColor titleColor(tide::ControlState forState) const;
    QColor titleShadowColor(tide::ControlState forState) const;

    void setSelected(bool selected);
    bool isSelected() const { return m_isSelected; }
    tide::ControlState state() const;
    tide::Text currentTitle() const { return title(state()); }
    QPixmap currentImage() const { return image(state()); }

    // Where the title and the picture are drawn (set by the layout pass).
    QRectF titleLabelFrame() const { return m_titleFrame; }
    QRectF imageViewFrame() const { return m_imageFrame; }
    QFont titleFont() const { return m_titleFont; }
    QPointF titleShadowOffset() const { return m_titleShadowOffset; }
    QPointF imageShadowOffset() const { return m_imageShadowOffset; }
    tide::EdgeInsets titleEdgeInsets() const { return m_titleInsets; }
    tide::EdgeInsets imageEdgeInsets() const { return m_imageInsets; }
    tide::EdgeInsets contentEdgeInsets() const { return m_contentInsets; }
    bool backgroundsDrawn() const { return m_backgroundsDrawn; }
    bool stackedInsetsPending() const { return m_stackedInsetsPending; }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QSizeF titleSize(qreal width) const;
    void baseLayout(const QRectF &content);

    int m_viewLayout = 0;
    std::optional<QColor> m_imageBackgroundColor;
    std::optional<QColor> m_selectedImageBackgroundColor;
    qreal m_cornerRadius = 0.0;
    bool m_backgroundsDrawn = false;
    bool m_stackedInsetsPending = true;
    bool m_layoutPending = false;
    QSizeF m_laidOutSize{-1, -1};
    bool m_isSelected = false;

    QMap<tide::ControlState, tide::Text> m_titles;
    QMap<tide::ControlState, QPixmap> m_images;
    QMap<tide::ControlState, tide::StretchableImage> m_backgrounds;
    QMap<tide::ControlState, QColor> m_titleColors;
    QMap<tide::ControlState, QColor> m_titleShadowColors;

    QFont m_titleFont;
    QPointF m_titleShadowOffset;
    QPointF m_imageShadowOffset;
    tide::EdgeInsets m_titleInsets;
    tide::EdgeInsets m_imageInsets;
    tide::EdgeInsets m_contentInsets;
    QRectF m_titleFrame;
    QRectF m_imageFrame;
    tide::ShownPicture m_shownBackground;
    tide::ShownPicture m_shownShadow;
    tide::ShownPicture m_shownImage;
};
