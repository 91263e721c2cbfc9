/*
 * Implements one tab-strip segment as a button that keeps titles, pictures, colours and
 * stretchable backgrounds per control state and paints them itself. Each constructor copies the
 * class-wide title and shadow colours from a static appearance filled once, then sets font,
 * offsets and insets. A resize posts one LayoutRequest, and event() or showEvent() then runs
 * layoutSubviews(). That pass places the title and picture frames for the view layout and, on its
 * first pass whose size is not 0 × 0, may tighten the stacked insets and draws the backgrounds.
 * paintEvent() draws the state's background, picture and elided title from those frames.
 */
#include "common/TabStripSegmentView.h"

#include "common/ShadowPainter.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/PaintedTexts.h"
#include "platform/ui/View.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

using tide::ControlState;
using tide::EdgeInsets;

namespace {

// The look every segment starts from.
struct Appearance
{
    QMap<ControlState, QColor> titleColors;
    QMap<ControlState, QColor> titleShadowColors;
};

// A function-local static, so the shared look exists on first use; initialize() fills it and each
// constructor copies its maps.
Appearance &appearance()
{
    static Appearance a;
    return a;
}

const QColor kSegmentGrey("#838383");

} // namespace

void TabStripSegmentView::initialize()
{
    // Every constructor calls this, so the flag makes only the first call fill the maps.
    static bool done = false;
    if (done)
        return;
    done = true;
    Appearance &a = appearance();
    // Highlighted and Disabled get no entries here, so titleColor() and titleShadowColor() fall
    // back to the Normal values for them.
    a.titleColors[ControlState::Normal] = QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3); // light grey
    a.titleShadowColors[ControlState::Normal] = Qt::black;
    a.titleColors[ControlState::Selected] = Qt::white;
    a.titleShadowColors[ControlState::Selected] = Qt::black;
}

TabStripSegmentView::TabStripSegmentView(QWidget *parent)
    : TabStripSegmentView(QRectF(), parent)
{
}

TabStripSegmentView::TabStripSegmentView(const QRectF &frame, QWidget *parent)
    : QAbstractButton(parent)
{
    initialize();
    // Copies, so per-segment colour changes never reach other segments.
    m_titleColors = appearance().titleColors;
    m_titleShadowColors = appearance().titleShadowColors;
    setFocusPolicy(Qt::NoFocus);
    tide::setFrame(this, frame);
    // The shadow offsets set here and just below last only until the first layout pass, which
    // resets both to zero.
    m_titleShadowOffset = QPointF(0, 0.5);
    m_titleFont = tide::Fonts::named("HelveticaNeue-CondensedBold", 14.0);
    setViewLayout(0);
    m_titleShadowOffset = QPointF(0, 1.0);
    m_imageShadowOffset = QPointF(0, 1.0);
    // m_backgroundsDrawn is still false, so this only records the colour; the backgrounds are
    // first drawn by layoutSubviews().
    setImageBackgroundColor(QColor(Qt::red));
    m_backgroundsDrawn = false;
    // Lets the first sized layout pass decide once whether the stacked (layout 1) insets are
    // tightened.
    m_stackedInsetsPending = true;
    // The title is painted, not a button text: it is told as the segment's.
    tide::setPaintedTexts(this, [this]() -> QList<tide::PaintedText> {
        const tide::Text t = title(state());
        if (!t || t->isEmpty())
            return {};
        return {{*t, QRectF(rect()), true}};
    });
}

// Any value other than 1 gets the side-by-side insets. No layout is requested here and
// m_stackedInsetsPending is not reset.
void TabStripSegmentView::setViewLayout(int layout)
{
    m_viewLayout = layout;
    if (layout == 1) {
        // For layout 1, the picture's bottom inset of 20 leaves room for the title below it.
        m_titleInsets = {0, 0, 12, 0};
        m_imageInsets = {8, 8, 20, 8};
        m_contentInsets = {10, 10, 0, 10};
    } else {
        m_titleInsets = {2, 0, 0, 0};
        m_imageInsets = {0, 0, 0, 0};
        m_contentInsets = {4, 8, 4, 8};
    }
}

void TabStripSegmentView::setTextAttributes(const tide::TextAttributes &attributes, ControlState forState)
{
    // The font applies to every state; colours apply to forState only; absent entries keep their
    // current values.
    if (attributes.font)
        m_titleFont = *attributes.font;
    if (attributes.textColor)
        m_titleColors[forState] = *attributes.textColor;
    if (attributes.textShadowColor)
        m_titleShadowColors[forState] = *attributes.textShadowColor;
    if (attributes.textShadowOffset)
        m_titleShadowOffset = *attributes.textShadowOffset;
    update();
}

void TabStripSegmentView::setImageBackgroundColor(const std::optional<QColor> &color)
{
    // Equal colours, or both empty, return early and avoid a redraw.
    if (color == m_imageBackgroundColor)
        return;
    m_imageBackgroundColor = color;
    if (m_backgroundsDrawn)
        updateBackgrounds();
}

void TabStripSegmentView::updateBackgrounds()
{
    // normalBackgroundImage() returns nothing, so the Normal entry is removed and only Selected
    // has a background; other states then find none in backgroundImage().
    if (auto normal = normalBackgroundImage())
        m_backgrounds[ControlState::Normal] = *normal;
    else
        m_backgrounds.remove(ControlState::Normal);
    m_backgrounds[ControlState::Selected] = selectedBackgroundImage();
    update();
}

std::optional<tide::StretchableImage> TabStripSegmentView::normalBackgroundImage() const
{
    return std::nullopt;
}

// Draws at the current bounds: a grey rounded rect, an inner rect inset 2 px filled with a
// gradient whose two stops are the same grey, an inner shadow, then the whole layer onto a second
// canvas with a black shadow of blur 5.
tide::StretchableImage TabStripSegmentView::selectedBackgroundImage() const
{
    const QSizeF size = tide::bounds(this).size();
    const qreal w = size.width();
    const qreal h = size.height();
    // One pixel less than the segment's radius, clamped at zero: radius 4 gives 3.
    const qreal r = qMax<qreal>(0.0, m_cornerRadius - 1.0);
    const qreal inner = 2.0;

    QImage layer = tide::makeCanvas(size);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath outer;
        outer.addRoundedRect(QRectF(0, 0, w, h), r, r);
        p.fillPath(outer, kSegmentGrey);

        QPainterPath innerPath;
        innerPath.addRoundedRect(QRectF(inner, inner, w - 2 * inner, h - 2 * inner), r, r);
        const QRectF ib = innerPath.boundingRect();
        QLinearGradient gradient(QPointF(ib.center().x(), ib.top()), QPointF(ib.center().x(), ib.bottom()));
        gradient.setColorAt(0.0, kSegmentGrey);
        gradient.setColorAt(1.0, kSegmentGrey);
        p.save();
        p.setClipPath(innerPath);
        p.fillRect(ib, gradient);
        p.restore();

        tide::drawInnerShadow(p, innerPath, kSegmentGrey, QPointF(0.1, 1.1), 2.0);
    }
    QImage canvas = tide::makeCanvas(size);
    {
        QPainter p(&canvas);
        tide::drawWithShadow(p, layer, Qt::black, QPointF(0.1, -0.1), 5.0);
    }
    // The caps leave a 2 × 2 px centre to stretch: at 100 × 44, capW = 49 and capH = 21. Since
    // backgrounds are drawn once, a later resize only stretches that centre.
    const qreal capH = qMax<qreal>(0.0, h / 2 - 1);
    const qreal capW = qMax<qreal>(0.0, w / 2 - 1);
    return {QPixmap::fromImage(canvas), QMarginsF(capW, capH, capW, capH)};
}

void TabStripSegmentView::setNeedsLayout()
{
    // Coalesces requests: one LayoutRequest stays posted until layoutSubviews() clears the flag.
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

void TabStripSegmentView::layoutIfNeeded()
{
    // A hidden widget gets its resize event only when shown: a changed size
    // counts as a pending layout too.
    if (m_layoutPending || tide::bounds(this).size() != m_laidOutSize)
        layoutSubviews();
}

bool TabStripSegmentView::event(QEvent *e)
{
    // The layout runs before the base handler sees the event.
    if (e->type() == QEvent::LayoutRequest)
        layoutIfNeeded();
    return QAbstractButton::event(e);
}

void TabStripSegmentView::resizeEvent(QResizeEvent *e)
{
    QAbstractButton::resizeEvent(e);
    setNeedsLayout();
}

void TabStripSegmentView::showEvent(QShowEvent *e)
{
    QAbstractButton::showEvent(e);
    // Runs the layout at once, so a size set while hidden is laid out before the first paint.
    layoutIfNeeded();
}

// Width is clamped to the given width and height is the font's line height, both rounded up; no
// title gives 0 × 0.
QSizeF TabStripSegmentView::titleSize(qreal width) const
{
    const tide::Text t = currentTitle();
    if (!t || t->isEmpty())
        return {0, 0};
    const QFontMetricsF fm(m_titleFont);
    return {qMin(width, std::ceil(fm.horizontalAdvance(*t))), std::ceil(fm.height())};
}

void TabStripSegmentView::baseLayout(const QRectF &content)
{
    // As a plain button places them: each centred in the content less its
    // insets, the picture at its own size (shrunk to fit).
    const QRectF titleArea = m_titleInsets.inset(content);
    const QSizeF ts = titleSize(titleArea.width());
    m_titleFrame = QRectF(QPointF(0, 0), ts);
    m_titleFrame.moveCenter(titleArea.center());

    const QPixmap img = currentImage();
    const QRectF imageArea = m_imageInsets.inset(content);
    QSizeF is = img.isNull() ? QSizeF(0, 0) : QSizeF(img.size()) / img.devicePixelRatio();
    // Only a picture larger than its area shrinks; expandedTo keeps the target size from going
    // negative when insets exceed the content.
    if (is.width() > imageArea.width() || is.height() > imageArea.height())
        is = is.scaled(imageArea.size().expandedTo(QSizeF(0, 0)), Qt::KeepAspectRatio);
    m_imageFrame = QRectF(QPointF(0, 0), is);
    m_imageFrame.moveCenter(imageArea.center());
}

void TabStripSegmentView::layoutSubviews()
{
    m_layoutPending = false;
    const QRectF bounds = tide::bounds(this);
    m_laidOutSize = bounds.size();
    baseLayout(m_contentInsets.inset(bounds));
    // At 0 × 0 only the base placement is kept; the inset check and background drawing wait for a
    // pass with a size.
    if (bounds.width() == 0 && bounds.height() == 0)
        return;
    if (m_viewLayout == 1 && m_stackedInsetsPending) {
        // Decided once: 60 × 40 gives 0.67, below 0.75, so the tighter insets apply; 60 × 60 keeps
        // the defaults, and later resizes never revisit this.
        if (bounds.height() / bounds.width() < 0.75) {
            m_imageInsets = {5, 5, 8, 5};
            m_contentInsets = {6, 6, 0, 6};
            m_titleInsets = {0, 0, 3, 0};
        }
        m_stackedInsetsPending = false;
    }
    // Backgrounds are drawn at the size of this first sized pass only.
    if (!m_backgroundsDrawn) {
        m_backgroundsDrawn = true;
        updateBackgrounds();
    }
    const QRectF content = m_contentInsets.inset(bounds);
    const qreal titleHeight = titleSize(content.width()).height();
    const tide::Text t = currentTitle();
    // Combined needs both a non-empty title and a picture for the current state.
    const bool combined = t && !t->isEmpty() && !currentImage().isNull();
    if (m_viewLayout == 1) {
        if (combined) {
            // Example: bounds 100 × 80 give content (10, 10, 80, 70); with a title height of 17,
            // the picture area (10, 10, 80, 53) less its insets is (18, 18, 64, 25), and the title
            // sits at y = 80 − 12 − 17 = 51.
            m_imageFrame = m_imageInsets.inset(
                QRectF(content.left(), content.top(), content.width(), content.height() - titleHeight));
            m_titleFrame = QRectF(content.left(), content.bottom() - m_titleInsets.bottom - titleHeight,
                                  content.width(), titleHeight);
        } else {
            // Without both parts, the title keeps the height from baseLayout() and is centred
            // vertically; the picture frame stays as baseLayout() placed it.
            m_titleFrame = QRectF(content.left(), bounds.center().y() - titleHeight / 2, content.width(),
                                  m_titleFrame.height());
        }
    } else {
        const QRectF titleArea = m_titleInsets.inset(content);
        if (combined) {
            // The picture is a square as tall as the content at its left, and the title starts at
            // the picture's right edge.
            m_imageFrame = QRectF(content.left(), content.top(), content.height(), content.height());
            const qreal right = m_imageFrame.right();
            m_titleFrame = QRectF(right, titleArea.top(), content.width() - right, titleArea.height());
        } else {
            m_titleFrame = QRectF(content.left(), titleArea.top(), content.width(), titleArea.height());
        }
    }
    // Zeroed on every pass, so after any layout no title or picture shadow is painted, and an
    // offset given through setTextAttributes() lasts only until the next pass.
    m_titleShadowOffset = QPointF(0, 0);
    m_imageShadowOffset = m_titleShadowOffset;
    update();
}

void TabStripSegmentView::setTitle(const tide::Text &title, ControlState forState)
{
    // A null title is stored too; title() treats it as missing and falls back to Normal. The
    // title's size affects the frames, hence the layout.
    m_titles[forState] = title;
    setNeedsLayout();
    update();
}

tide::Text TabStripSegmentView::title(ControlState forState) const
{
    if (auto it = m_titles.constFind(forState); it != m_titles.constEnd() && *it)
        return *it;
    return m_titles.value(ControlState::Normal);
}

void TabStripSegmentView::setImage(const QPixmap &image, ControlState forState)
{
    // A null pixmap removes the entry, so that state falls back to the Normal picture.
    if (image.isNull())
        m_images.remove(forState);
    else
        m_images[forState] = image;
    setNeedsLayout();
    update();
}

QPixmap TabStripSegmentView::image(ControlState forState) const
{
    if (auto it = m_images.constFind(forState); it != m_images.constEnd())
        return *it;
    return m_images.value(ControlState::Normal);
}

std::optional<tide::StretchableImage> TabStripSegmentView::backgroundImage(ControlState forState) const
{
    if (auto it = m_backgrounds.constFind(forState); it != m_backgrounds.constEnd())
        return *it;
    if (auto it = m_backgrounds.constFind(ControlState::Normal); it != m_backgrounds.constEnd())
        return *it;
    return std::nullopt;
}

void TabStripSegmentView::setTitleColor(const QColor &color, ControlState forState)
{
    m_titleColors[forState] = color;
    update();
}

QColor TabStripSegmentView::titleColor(ControlState forState) const
{
    // Falls back from the state to Normal, and to white when neither is set.
    return m_titleColors.value(forState, m_titleColors.value(ControlState::Normal, Qt::white));
}

QColor TabStripSegmentView::titleShadowColor(ControlState forState) const
{
    return m_titleShadowColors.value(forState, m_titleShadowColors.value(ControlState::Normal));
}

void TabStripSegmentView::setSelected(bool selected)
{
    // An unchanged selection returns early; a change lays out again because the state picks the
    // current title and picture.
    if (m_isSelected == selected)
        return;
    m_isSelected = selected;
    setNeedsLayout();
    update();
}

ControlState TabStripSegmentView::state() const
{
    // Selected is checked first, so a selected segment that is disabled or pressed still shows the
    // selected look.
    if (m_isSelected)
        return ControlState::Selected;
    if (!isEnabled())
        return ControlState::Disabled;
    if (isDown())
        return ControlState::Highlighted;
    return ControlState::Normal;
}

void TabStripSegmentView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const ControlState s = state();
    // The background is stretched over the whole widget using its cap insets; unselected states
    // have none to draw.
    if (auto background = backgroundImage(s))
        m_shownBackground.drawStretched(p, QRectF(rect()), background->image, background->capInsets);

    const QPixmap img = image(s);
    if (!img.isNull() && !m_imageFrame.isEmpty()) {
        const QSizeF natural = QSizeF(img.size()) / img.devicePixelRatio();
        // The picture is scaled to fit its frame, keeping its aspect ratio, and centred in it.
        QRectF target(QPointF(0, 0), natural.scaled(m_imageFrame.size(), Qt::KeepAspectRatio));
        target.moveCenter(m_imageFrame.center());
        if (!m_imageShadowOffset.isNull()) {
            const QPixmap shadow = [&] {
                // SourceIn keeps the picture's alpha and replaces its colour with black, making a
                // silhouette for the shadow.
                QImage sil = img.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
                QPainter sp(&sil);
                sp.setCompositionMode(QPainter::CompositionMode_SourceIn);
                sp.fillRect(QRectF(QPointF(0, 0), natural), Qt::black);
                sp.end();
                return QPixmap::fromImage(sil);
            }();
            m_shownShadow.draw(p, target.translated(m_imageShadowOffset), shadow);
        }
        m_shownImage.draw(p, target, img);
    }

    const tide::Text t = title(s);
    if (t && !t->isEmpty() && !m_titleFrame.isEmpty()) {
        p.setFont(m_titleFont);
        const QFontMetricsF fm(m_titleFont);
        // The title is elided in the middle to fit the frame width; its shadow is drawn first,
        // only for a non-zero offset and a valid colour.
        const QString shown = fm.elidedText(*t, Qt::ElideMiddle, m_titleFrame.width());
        const int flags = Qt::AlignCenter | Qt::TextSingleLine;
        const QColor shadow = titleShadowColor(s);
        if (!m_titleShadowOffset.isNull() && shadow.isValid()) {
            p.setPen(shadow);
            p.drawText(m_titleFrame.translated(m_titleShadowOffset), flags, shown);
        }
        p.setPen(titleColor(s));
        p.drawText(m_titleFrame, flags, shown);
    }
}
