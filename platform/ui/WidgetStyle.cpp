#include "platform/ui/WidgetStyle.h"

#include "platform/ui/PaintInBands.h"

#include <QApplication>
#include <QFrame>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QThread>
#include <algorithm>
#include <vector>

namespace tide {

namespace {

// The painters a drawing runs on band by band now: what Fusion draws within
// it (its parts, through this style again) is clipped to the band already.
thread_local std::vector<const QPainter *> t_inBands;

// Fusion draws a frame, an item's background, the corner between two scroll
// bars, a splitter's grip and a scroll bar that is not transient with
// rectangles and lines it does not smooth (filled, outlined, in a gradient,
// and the scroll bar's arrows as pictures): two spans a row at most, an
// outline's two sides. Bands of 47 device rows hold them: a frame around a
// list paints in a dozen, an item in one.
constexpr int kSharpShapeSpans = 2;

void inBands(QPainter *painter, const QRect &area, const std::function<void(QPainter &)> &paint,
             int spansPerRow = kOutlineSpans)
{
    if (std::find(t_inBands.begin(), t_inBands.end(), painter) != t_inBands.end()) {
        paint(*painter);
        return;
    }
    paintInBands(
        *painter, area,
        [&paint](QPainter &band) {
            t_inBands.push_back(&band);
            paint(band);
            t_inBands.pop_back();
        },
        spansPerRow);
}

// Fusion's colours for a button's face.
QColor mergedColors(const QColor &a, const QColor &b, int factor)
{
    QColor merged = a;
    merged.setRed((a.red() * factor) / 100 + (b.red() * (100 - factor)) / 100);
    merged.setGreen((a.green() * factor) / 100 + (b.green() * (100 - factor)) / 100);
    merged.setBlue((a.blue() * factor) / 100 + (b.blue() * (100 - factor)) / 100);
    return merged;
}

QColor outlineOf(const QPalette &palette)
{
    if (palette.window().style() == Qt::TexturePattern)
        return QColor(0, 0, 0, 160);
    return palette.window().color().darker(140);
}

QColor highlightedOutlineOf(const QPalette &palette)
{
    QColor outline = palette.color(QPalette::Highlight).darker(125);
    if (outline.value() > 160)
        outline.setHsl(outline.hue(), outline.saturation(), 160);
    return outline;
}

QColor buttonColorOf(const QPalette &palette)
{
    QColor color = palette.button().color();
    const int gray = qGray(color.rgb());
    color = color.lighter(100 + std::max(1, (180 - gray) / 6));
    color.setHsv(color.hue(), int(color.saturation() * 0.75), color.value());
    return color;
}

QLinearGradient faceGradient(const QRect &rect, const QColor &base)
{
    const int x = rect.center().x();
    QLinearGradient gradient(x, rect.top(), x, rect.bottom());
    gradient.setColorAt(0, base.lighter(124));
    gradient.setColorAt(1, base.lighter(102));
    return gradient;
}

} // namespace

WidgetStyle::WidgetStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void WidgetStyle::install()
{
    QApplication::setStyle(new WidgetStyle);
}

void WidgetStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget) const
{
    if (element == PE_PanelButtonCommand) {
        drawButtonFace(option, painter);
        return;
    }
    // A widget's own background (a styled view's, a whole page's): Fusion
    // draws none.
    if (element == PE_Widget) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const bool sharp = element == PE_Frame || element == PE_PanelItemViewRow || element == PE_PanelItemViewItem
        || element == PE_PanelScrollAreaCorner;
    inBands(
        painter, option->rect, [&](QPainter &p) { QProxyStyle::drawPrimitive(element, option, &p, widget); },
        sharp ? kSharpShapeSpans : kOutlineSpans);
}

void WidgetStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const
{
    // A frame of no shape (every label's) draws nothing. A list's item and
    // the labels draw text and icons, which the painter draws alone, and
    // their other parts (an item's background, check and focus frame)
    // through this style again, each in bands of its own; a push button, its
    // bevel and a header draw nothing but their parts (a face, a label, a
    // section, an arrow), the same way.
    const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
    if ((element == CE_ShapedFrame && frame && frame->frameShape == QFrame::NoFrame) || element == CE_ItemViewItem
        || element == CE_PushButtonLabel || element == CE_HeaderLabel || element == CE_ComboBoxLabel
        || element == CE_ToolButtonLabel || element == CE_PushButton || element == CE_PushButtonBevel
        || element == CE_Header) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // A styled panel's frame is Fusion's frame (PE_Frame).
    const bool sharp =
        element == CE_Splitter || (element == CE_ShapedFrame && frame && frame->frameShape == QFrame::StyledPanel);
    inBands(
        painter, option->rect, [&](QPainter &p) { QProxyStyle::drawControl(element, option, &p, widget); },
        sharp ? kSharpShapeSpans : kOutlineSpans);
}

void WidgetStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                     const QWidget *widget) const
{
    // A tool button draws nothing but its parts (its panel, focus frame,
    // label and arrow), through this style again.
    if (control == CC_ToolButton) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // A transient scroll bar's handle is rounded and smooth.
    const bool sharp = control == CC_ScrollBar && !styleHint(SH_ScrollBar_Transient, option, widget);
    inBands(
        painter, option->rect, [&](QPainter &p) { QProxyStyle::drawComplexControl(control, option, &p, widget); },
        sharp ? kSharpShapeSpans : kOutlineSpans);
}

QIcon WidgetStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    // Fusion's icons depend on the option, where there is one, and on the
    // direction of the text; elsewhere than on the style's thread they are
    // made anew.
    if (option || QThread::currentThread() != thread())
        return QProxyStyle::standardIcon(icon, option, widget);
    const std::pair<int, bool> key(int(icon), QGuiApplication::isRightToLeft());
    auto kept = m_icons.constFind(key);
    if (kept == m_icons.constEnd())
        kept = m_icons.insert(key, QProxyStyle::standardIcon(icon, option, widget));
    return *kept;
}

void WidgetStyle::drawButtonFace(const QStyleOption *option, QPainter *painter) const
{
    bool isDefault = false;
    bool isFlat = false;
    const bool isDown = (option->state & State_Sunken) || (option->state & State_On);
    if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
        isDefault = (button->features & QStyleOptionButton::DefaultButton) && (button->state & State_Enabled);
        isFlat = button->features & QStyleOptionButton::Flat;
    }
    const QRect rect = option->rect;
    if (isFlat && !isDown) {
        if (isDefault) {
            const QRect r = rect.adjusted(0, 1, 0, -1);
            painter->save();
            painter->setPen(QPen(Qt::black));
            const QLine lines[4] = {QLine(QPoint(r.left() + 2, r.top()), QPoint(r.right() - 2, r.top())),
                                    QLine(QPoint(r.left(), r.top() + 2), QPoint(r.left(), r.bottom() - 2)),
                                    QLine(QPoint(r.right(), r.top() + 2), QPoint(r.right(), r.bottom() - 2)),
                                    QLine(QPoint(r.left() + 2, r.bottom()), QPoint(r.right() - 2, r.bottom()))};
            painter->drawLines(lines, 4);
            painter->restore();
        }
        return;
    }

    const bool isEnabled = option->state & State_Enabled;
    const bool hasFocus = (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange);
    const QColor outline = outlineOf(option->palette);
    const QColor highlightedOutline = highlightedOutlineOf(option->palette);
    QColor buttonColor = buttonColorOf(option->palette);
    const QColor darkOutline = (hasFocus || isDefault) ? highlightedOutline : outline;
    if (isDefault)
        buttonColor = mergedColors(buttonColor, highlightedOutline.lighter(130), 90);
    const QBrush face = isDown
        ? QBrush(buttonColor.darker(110))
        : QBrush(faceGradient(
            rect, (isEnabled && (option->state & State_MouseOver)) ? buttonColor : buttonColor.darker(104)));
    const QRect r = rect.adjusted(0, 1, -1, 0);
    // Fusion draws the face at the application's scale into a picture first;
    // here it is drawn at the device's.
    inBands(painter, rect, [&](QPainter &p) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.translate(0.5, -0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(face);
        p.drawRoundedRect(r, 2.0, 2.0);
        p.setBrush(Qt::NoBrush);
        p.setPen(!isEnabled ? QPen(darkOutline.lighter(115)) : QPen(darkOutline));
        p.drawRoundedRect(r, 2.0, 2.0);
        // The inner contrast line.
        p.setPen(QColor(255, 255, 255, 30));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 2.0, 2.0);
        p.restore();
    });
}

} // namespace tide
