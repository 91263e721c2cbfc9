/*
 * A segmented tab strip. Segment views live in m_items in display order, and the selection is an
 * index into that list, with -1 meaning none. Inserts, removals and style changes update the
 * segments and then ask for a layout. Layout is deferred: setNeedsLayout posts one LayoutRequest,
 * and event() runs layoutSubviews. layoutSubviews sizes the background view, draws a default
 * rounded background if no picture is set, and splits the inset bounds evenly among the segments.
 * A click on a segment reaches handleSelect, which selects it and reports the change through
 * valueChanged and the optional callback.
 */
#include "common/TabStripControl.h"

#include "common/PictureView.h"
#include "common/ShadowPainter.h"
#include "common/UIColorTabStripControl.h"
#include "common/UIImageTabStripControl.h"
#include "platform/images/Images.h"
#include "platform/ui/View.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

using tide::ControlState;

TabStripControl::TabStripControl(QWidget *parent)
    : QWidget(parent)
{
    // -1 means no segment is selected; segmentAtIndex returns null for it, so selection changes
    // skip the deselect step.
    m_selectedSegmentIndex = -1;
    tide::setFrame(this, QRectF(10, 0, 300, 44));
    setAttribute(Qt::WA_TranslucentBackground);
    // No segments exist yet, so setImageColor only stores the colours here; its retint loop finds
    // nothing.
    setImageColor(QColor::fromRgbF(0.5f, 0.5f, 0.5f)); // the platform's grey
    setSelectedImageColor(Qt::white);
    m_segmentEdgeInsets = {1, 1, 1, 1};
    setBaseColor(QColor::fromRgbF(0.35f, 0.35f, 0.35f, 1.0f));
    setStrokeColor(Qt::transparent);
    m_segmentBackgroundColor.reset();
    setStrokeWidth(2.0);
    setCornerRadius(4.0);
    m_layoutOrientation = 0;
    m_segmentViewLayout = 0;

    m_backgroundView = new tide::PictureView(this);
    // Without a names image the view stays empty until layoutSubviews draws the default background
    // at the real size.
    if (m_namesImage)
        m_backgroundView->setImage(tide::imageNamed(*m_namesImage));
    tide::setFrame(m_backgroundView, tide::bounds(this));
    // Lowered so it stays beneath the segments, each of which is raised when inserted.
    m_backgroundView->lower();
}

TabStripControl::TabStripControl(const QStringList &items, QWidget *parent)
    : TabStripControl(parent)
{
    // Each title goes in at its own index with no animation, so list order matches the given order
    // and one deferred layout covers them all.
    for (int i = 0; i < items.size(); ++i)
        insertSegmentWithTitle(items.at(i), QPixmap(), i, false);
}

TabStripControl *TabStripControl::initWithTitles(const QStringList &titles, QWidget *parent)
{
    return new TabStripControl(titles, parent);
}

TabStripControl *TabStripControl::initWithTitles(const QStringList &titles, const QList<QPixmap> &icons,
                                                 QWidget *parent)
{
    auto *control = new TabStripControl(parent);
    // icons.value(i) returns a null pixmap when there are fewer icons than titles; such a segment
    // gets a title and no picture.
    for (int i = 0; i < titles.size(); ++i)
        control->insertSegmentWithTitle(titles.at(i), icons.value(i), i, false);
    return control;
}

TabStripControl *TabStripControl::initWithIcons(const QList<QPixmap> &icons, QWidget *parent)
{
    auto *control = new TabStripControl(parent);
    for (int i = 0; i < icons.size(); ++i)
        control->insertSegmentWithTitle(std::nullopt, icons.at(i), i, false);
    return control;
}

TabStripControl *TabStripControl::initWithIcons(const QStringList &icons, const QStringList &selectedicons,
                                                QWidget *parent)
{
    auto *control = new TabStripControl(parent);
    // A missing selected icon arrives as an empty name from selectedicons.value(i).
    for (int i = 0; i < icons.size(); ++i)
        control->insertSegmentWithicon(icons.at(i), selectedicons.value(i), i, false);
    return control;
}

void TabStripControl::insertSegmentWithTitle(const tide::Text &title, int atIndex, bool animated)
{
    insertSegmentWithTitle(title, QPixmap(), atIndex, animated);
}

void TabStripControl::insertSegmentWithImage(const QPixmap &image, int atIndex, bool animated)
{
    insertSegmentWithTitle(std::nullopt, image, atIndex, animated);
}

namespace {

// Puts a configured segment into the strip; shared by both kinds of insertion.
void placeSegment(TabStripControl *control, QList<TabStripSegmentView *> &items, TabStripSegmentView *segment,
                  int atIndex, bool animated)
{
    const int count = int(items.size());
    // The unsigned cast sends both a negative and a too-large index to the end: with 3 items,
    // atIndex 7 or -1 both give k = 3, an append.
    const int k = int(qMin<uint>(uint(atIndex), uint(count)));
    items.insert(k, segment);
    segment->show();
    segment->raise();
    const int selected = control->selectedSegmentIndex();
    // When the selected segment sits at or after the insertion point, its index moves up by one so
    // the same segment stays selected; e.g. selected 2 with an insert at 1 becomes 3.
    if (uint(selected) >= uint(k))
        control->setSelectedSegmentIndex(selected + 1);
    // Animated inserts set the segments' frames at once. Otherwise one posted layout serves a
    // whole batch of inserts.
    if (animated)
        control->layoutSegments();
    else
        control->setNeedsLayout();
}

} // namespace

void TabStripControl::insertSegmentWithTitle(const tide::Text &title, const QPixmap &image, int atIndex,
                                             bool animated)
{
    auto *segment = new TabStripSegmentView(this);
    segment->setTitle(title, ControlState::Normal);
    if (!image.isNull()) {
        // The same picture is tinted twice, with the normal and the selected colour, so each state
        // shows its own tint. A null image leaves both states without a picture.
        segment->setImage(UIImageTabStripControl::imageTintedWithColor(image, m_imageColor), ControlState::Normal);
        segment->setImage(UIImageTabStripControl::imageTintedWithColor(image, m_selectedImageColor),
                          ControlState::Selected);
    }
    // The lambda captures the segment rather than its index, so handleSelect looks up the current
    // position at click time, even after other inserts or removals.
    connect(segment, &QAbstractButton::clicked, this, [this, segment] { handleSelect(segment); });
    segment->setViewLayout(m_segmentViewLayout);
    if (m_segmentTextAttributes)
        segment->setTextAttributes(*m_segmentTextAttributes, ControlState::Normal);
    segment->setCornerRadius(m_cornerRadius);
    // An unset colour is not pushed, leaving the segment's own background.
    if (m_segmentBackgroundColor)
        segment->setImageBackgroundColor(m_segmentBackgroundColor);
    placeSegment(this, m_items, segment, atIndex, animated);
}

void TabStripControl::insertSegmentWithicon(const QString &icon, const QString &selectedicon, int atIndex,
                                            bool animated)
{
    auto *segment = new TabStripSegmentView(this);
    // Named icons are used as loaded, without the tinting that insertSegmentWithTitle applies.
    segment->setImage(tide::imageNamed(icon), ControlState::Normal);
    segment->setImage(tide::imageNamed(selectedicon), ControlState::Selected);
    connect(segment, &QAbstractButton::clicked, this, [this, segment] { handleSelect(segment); });
    segment->setViewLayout(m_segmentViewLayout);
    if (m_segmentTextAttributes)
        segment->setTextAttributes(*m_segmentTextAttributes, ControlState::Normal);
    segment->setCornerRadius(m_cornerRadius);
    if (m_segmentBackgroundColor)
        segment->setImageBackgroundColor(m_segmentBackgroundColor);
    placeSegment(this, m_items, segment, atIndex, animated);
}

void TabStripControl::removeSegmentAtIndex(int index, bool animated)
{
    if (index < 0 || index >= m_items.size())
        return;
    TabStripSegmentView *segment = m_items.takeAt(index);
    // Cutting the segment's connections to this control first means a click during the fade cannot
    // reach handleSelect.
    segment->disconnect(this);
    if (m_selectedSegmentIndex > index) {
        // For example, with segment 3 selected, removing 1 makes the selection 2.
        --m_selectedSegmentIndex; // the same segment stays selected
    } else if (m_selectedSegmentIndex == index) {
        m_selectedSegmentIndex = -1;
        // The selection is reset to -1 before choosing, so setSelectedSegmentIndex does not try to
        // deselect the removed segment. The search starts at the same position, or at the new last
        // index when the last segment went. If no segment is enabled, the selection stays -1.
        if (!m_items.isEmpty())
            setSelectedSegmentIndex(firstEnabledSegmentIndexNearIndex(qMin(index, int(m_items.size()) - 1)));
    }
    if (animated) {
        auto *fade = new QGraphicsOpacityEffect(segment);
        segment->setGraphicsEffect(fade);
        // The animation is owned by the segment, and the segment is deleted when the animation
        // finishes, so segment, effect and animation go together. The segment is already out of
        // m_items, so layoutSegments closes the gap while it fades.
        auto *animation = new QPropertyAnimation(fade, "opacity", segment);
        animation->setDuration(400);
        animation->setStartValue(1.0);
        animation->setEndValue(0.0);
        connect(animation, &QAbstractAnimation::finished, segment, &QObject::deleteLater);
        animation->start();
        layoutSegments();
    } else {
        segment->hide();
        segment->deleteLater();
        setNeedsLayout();
    }
}

int TabStripControl::firstEnabledSegmentIndexNearIndex(int index) const
{
    const int n = int(m_items.size());
    if (n == 0)
        return -1;
    index = qBound(0, index, n - 1);
    // Searches forward first, then backward; e.g. with 5 items and index 2, if segments 2 to 4 are
    // disabled the result is 1. The result is -1 when none are enabled.
    for (int i = index; i < n; ++i)
        if (m_items.at(i)->isEnabled())
            return i;
    for (int i = index; i >= 0; --i)
        if (m_items.at(i)->isEnabled())
            return i;
    return -1;
}

void TabStripControl::removeAllSegments()
{
    // std::as_const keeps the loop from detaching the list.
    for (TabStripSegmentView *segment : std::as_const(m_items)) {
        segment->disconnect(this);
        segment->hide();
        segment->deleteLater();
    }
    m_items.clear();
    // Reset directly rather than through setSelectedSegmentIndex, since every segment is going
    // away.
    m_selectedSegmentIndex = -1;
    setNeedsLayout();
}

TabStripSegmentView *TabStripControl::segmentAtIndex(int index) const
{
    // Any out-of-range index, including -1, gives null, which the per-segment setters and getters
    // below treat as no segment.
    return (index >= 0 && index < m_items.size()) ? m_items.at(index) : nullptr;
}

QPixmap TabStripControl::imageForSegmentAtIndex(int index) const
{
    const auto *segment = segmentAtIndex(index);
    return segment ? segment->image(ControlState::Normal) : QPixmap();
}

tide::Text TabStripControl::titleForSegmentAtIndex(int index) const
{
    const auto *segment = segmentAtIndex(index);
    return segment ? segment->title(ControlState::Normal) : std::nullopt;
}

void TabStripControl::setImage(const QPixmap &image, int forSegmentAtIndex)
{
    if (auto *segment = segmentAtIndex(forSegmentAtIndex)) {
        // Like insertion, this tints the new picture for both states.
        segment->setImage(UIImageTabStripControl::imageTintedWithColor(image, m_imageColor), ControlState::Normal);
        segment->setImage(UIImageTabStripControl::imageTintedWithColor(image, m_selectedImageColor),
                          ControlState::Selected);
    }
}

void TabStripControl::setTitle(const tide::Text &title, int forSegmentAtIndex)
{
    if (auto *segment = segmentAtIndex(forSegmentAtIndex))
        segment->setTitle(title, ControlState::Normal);
}

void TabStripControl::setEnabled(bool enabled, int forSegmentAtIndex)
{
    if (auto *segment = segmentAtIndex(forSegmentAtIndex))
        segment->setEnabled(enabled);
}

bool TabStripControl::isEnabledForSegmentAtIndex(int index) const
{
    const auto *segment = segmentAtIndex(index);
    return segment && segment->isEnabled();
}

void TabStripControl::setWidth(qreal width, int forSegmentAtIndex)
{
    if (auto *segment = segmentAtIndex(forSegmentAtIndex)) {
        QRectF f = tide::frame(segment);
        f.setWidth(width);
        tide::setFrame(segment, f);
    }
}

qreal TabStripControl::widthForSegmentAtIndex(int index) const
{
    const auto *segment = segmentAtIndex(index);
    return segment ? tide::frame(segment).width() : 0.0;
}

void TabStripControl::setTextAttributes(const tide::TextAttributes &attributes, ControlState)
{
    // The state is ignored. The attributes apply only to segments inserted afterwards; existing
    // segments keep theirs.
    m_segmentTextAttributes = attributes;
}

void TabStripControl::setImageColor(const QColor &color, ControlState forState)
{
    if (forState == ControlState::Selected)
        m_selectedImageColor = color;
    else
        m_imageColor = color;
    // Only segments that already have a picture for that state are retinted, starting from that
    // current picture.
    for (TabStripSegmentView *segment : std::as_const(m_items)) {
        const QPixmap current = segment->image(forState);
        if (!current.isNull())
            segment->setImage(UIImageTabStripControl::imageTintedWithColor(current, color), forState);
    }
}

void TabStripControl::setSegmentViewLayout(int layout)
{
    // An unchanged layout returns early, sparing a relayout of every segment.
    if (layout == m_segmentViewLayout)
        return;
    m_segmentViewLayout = layout;
    for (TabStripSegmentView *segment : std::as_const(m_items)) {
        segment->setViewLayout(layout);
        segment->setNeedsLayout();
    }
}

void TabStripControl::setLayoutOrientation(int orientation)
{
    m_layoutOrientation = orientation;
    setNeedsLayout();
}

void TabStripControl::setSegmentEdgeInsets(const tide::EdgeInsets &insets)
{
    m_segmentEdgeInsets = insets;
    setNeedsLayout();
}

void TabStripControl::setNamesImage(const tide::Text &name)
{
    m_namesImage = name;
    // An absent name clears the view, so the next layoutSubviews draws the default background
    // again.
    m_backgroundView->setImage(name ? tide::imageNamed(*name) : QPixmap());
    setNeedsLayout();
}

void TabStripControl::setSegmentBackgroundColor(const std::optional<QColor> &color)
{
    // An equal colour, including unset versus unset, changes nothing.
    if (color == m_segmentBackgroundColor)
        return;
    m_segmentBackgroundColor = color;
    for (TabStripSegmentView *segment : std::as_const(m_items))
        segment->setImageBackgroundColor(color);
}

void TabStripControl::setSelectedSegmentIndex(int index)
{
    if (index == m_selectedSegmentIndex)
        return;
    // Indices outside -1 to count-1 are ignored; -1 deselects every segment.
    if (index < -1 || index >= m_items.size())
        return;
    if (TabStripSegmentView *old = segmentAtIndex(m_selectedSegmentIndex))
        old->setSelected(false);
    if (TabStripSegmentView *now = segmentAtIndex(index))
        now->setSelected(true);
    m_selectedSegmentIndex = index;
    setNeedsLayout();
}

void TabStripControl::handleSelect(TabStripSegmentView *segment)
{
    const int index = int(m_items.indexOf(segment));
    // A click on the already selected segment, or on one no longer in the list, sends neither the
    // signal nor the callback.
    if (index < 0 || index == m_selectedSegmentIndex)
        return;
    setSelectedSegmentIndex(index);
    setNeedsLayout();
    emit valueChanged();
    if (m_controlEventBlock)
        m_controlEventBlock(m_selectedSegmentIndex, this);
}

void TabStripControl::setNeedsLayout()
{
    // The flag coalesces changes: however many arrive in one turn, only one LayoutRequest is
    // posted.
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

void TabStripControl::layoutIfNeeded()
{
    // A hidden widget gets its resize event only when shown: a changed size
    // counts as a pending layout too.
    if (m_layoutPending || tide::bounds(this).size() != m_laidOutSize)
        layoutSubviews();
    for (TabStripSegmentView *segment : std::as_const(m_items))
        segment->layoutIfNeeded();
}

bool TabStripControl::event(QEvent *e)
{
    // The event acts only while a layout is pending. If layoutIfNeeded or showEvent already laid
    // out, the queued request finds the flag cleared and does nothing.
    if (e->type() == QEvent::LayoutRequest && m_layoutPending)
        layoutSubviews();
    return QWidget::event(e);
}

void TabStripControl::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    setNeedsLayout();
}

void TabStripControl::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Laying out at show time gives the segments frames before the first paint, without waiting
    // for the posted event.
    layoutIfNeeded();
}

void TabStripControl::layoutSubviews()
{
    // Cleared at the start, so a setNeedsLayout made later posts a fresh event.
    m_layoutPending = false;
    const QRectF bounds = tide::bounds(this);
    // Recorded for layoutIfNeeded, which treats a different size as a pending layout.
    m_laidOutSize = bounds.size();
    tide::setFrame(m_backgroundView, bounds);
    // The default background is drawn only while the view has no picture. Afterwards the first
    // drawing is reused and stretched by its cap insets to new sizes.
    if (!m_backgroundView->hasImage()) {
        const tide::StretchableImage drawn = defaultBackgroundImage();
        m_backgroundView->setImage(drawn.image, drawn.capInsets);
    }
    layoutSegments();
}

void TabStripControl::layoutSegments()
{
    const int n = int(m_items.size());
    if (n == 0)
        return;
    // The inset area is split evenly: orientation 1 stacks segments vertically, any other value
    // places them side by side. For example, 300 wide with insets of 1 and 3 segments gives widths
    // of 298/3, about 99.33, starting at x 1.
    const QRectF area = m_segmentEdgeInsets.inset(tide::bounds(this));
    for (int i = 0; i < n; ++i) {
        QRectF f;
        if (m_layoutOrientation == 1) {
            const qreal h = area.height() / n;
            f = QRectF(area.left(), area.top() + i * h, area.width(), h);
        } else {
            const qreal w = area.width() / n;
            f = QRectF(area.left() + i * w, area.top(), w, area.height());
        }
        TabStripSegmentView *segment = m_items.at(i);
        tide::setFrame(segment, f);
        segment->setNeedsLayout();
    }
}

tide::StretchableImage TabStripControl::defaultBackgroundImage() const
{
    const QSizeF size = tide::bounds(this).size();
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal sw = m_strokeWidth;
    const qreal r = m_cornerRadius;
    QImage canvas = tide::makeCanvas(size);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        // The brightness factors are 1.1 for the top of the gradient and 0.9 for the bottom. When
        // adjustBrightness yields no colour, the base colour is used instead.
        const QColor top = UIColorTabStripControl::adjustBrightness(m_baseColor, 1.1).value_or(m_baseColor);
        const QColor bottom = UIColorTabStripControl::adjustBrightness(m_baseColor, 0.9).value_or(m_baseColor);
        // Inset by half the stroke width on each side: 300×44 with a stroke width of 2 gives the
        // rectangle (1, 1, 298, 42).
        const QRectF pathRect(sw / 2, sw / 2, w - sw, h - sw);
        QPainterPath path;
        path.addRoundedRect(pathRect, r, r);
        QLinearGradient gradient(QPointF(pathRect.center().x(), pathRect.top()),
                                 QPointF(pathRect.center().x(), pathRect.bottom()));
        gradient.setColorAt(0.0, top);
        gradient.setColorAt(1.0, bottom);
        p.save();
        // The clip makes the gradient fill follow the rounded corners.
        p.setClipPath(path);
        p.fillRect(pathRect, gradient);
        p.restore();
        // With a downward offset of 1.1, the inner shadow falls mostly along the inside of the top
        // edge.
        tide::drawInnerShadow(p, path, Qt::black, QPointF(0.1, 1.1), 3.0);
        p.setPen(QPen(m_strokeColor, 2.0));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    // The caps leave only about a 2-point middle band to stretch, so corners and edges keep their
    // drawn shape: 300×44 gives caps of 149 and 21. The caps are kept at 0 or more for tiny sizes.
    const qreal capH = qMax<qreal>(0.0, h / 2 - 1);
    const qreal capW = qMax<qreal>(0.0, w / 2 - 1);
    return {QPixmap::fromImage(canvas), QMarginsF(capW, capH, capW, capH)};
}
