/*
 * Resolves every drawn property of the button from per-state tables keyed by a bit mask of the
 * control state. Pressing, releasing, enabling and selection go through refresh, which copies the
 * resolved title into text() and repaints; setters that affect size also call updateGeometry.
 * Painting lays the image and title side by side as one aligned block over the background, which
 * is drawn across the whole button.
 */
#include "platform/ui/Button.h"

#include "platform/ui/Fonts.h"

#include <QEvent>
#include <QPainter>

namespace tide {

Button::Button(QWidget *parent)
    : QAbstractButton(parent)
{
    setFont(Fonts::system(15));
    setFocusPolicy(Qt::NoFocus);
    // setTitleColor never removes entries, so with this normal colour in place the colour lookup
    // always finds a value.
    m_titleColors.insert(Normal, Qt::white);
    // The shown state changes while pressed.
    connect(this, &QAbstractButton::pressed, this, &Button::refresh);
    connect(this, &QAbstractButton::released, this, &Button::refresh);
}

int Button::currentState() const
{
    int state = Normal;
    if (!isEnabled())
        state |= Disabled;
    if (isDown())
        state |= Highlighted;
    if (m_selected)
        state |= Selected;
    return state;
}

template <typename T>
T Button::lookUp(const QHash<int, T> &values) const
{
    const int state = currentState();
    // Most specific first, then the normal state's value.
    const int tries[] = {state, state & ~Disabled, state & Selected, state & Highlighted, Normal};
    for (int s : tries) {
        const auto it = values.constFind(s);
        if (it != values.constEnd())
            return *it;
    }
    return T();
}

QString Button::currentTitle() const
{
    return lookUp(m_titles);
}

QPixmap Button::currentImage() const
{
    return lookUp(m_images);
}

QPixmap Button::currentBackgroundImage() const
{
    return lookUp(m_backgrounds);
}

QColor Button::currentTitleColor() const
{
    return lookUp(m_titleColors);
}

void Button::refresh()
{
    const QString shown = currentTitle();
    // Setting only on change keeps text() equal to the shown title without needless text changes.
    if (text() != shown)
        setText(shown);
    update();
}

void Button::setImage(const QPixmap &image, int state)
{
    // A null image deletes the state's entry so its lookups fall back to a less specific state;
    // images feed sizeHint, hence updateGeometry.
    if (image.isNull())
        m_images.remove(state);
    else
        m_images.insert(state, image);
    updateGeometry();
    refresh();
}

void Button::setBackgroundImage(const QPixmap &image, int state)
{
    if (image.isNull())
        m_backgrounds.remove(state);
    else
        m_backgrounds.insert(state, image);
    updateGeometry();
    refresh();
}

void Button::setTitle(const QString &title, int state)
{
    // Only a null string removes the entry; an empty but non-null title is stored and hides the
    // normal title in that state.
    if (title.isNull())
        m_titles.remove(state);
    else
        m_titles.insert(state, title);
    updateGeometry();
    refresh();
}

void Button::setTitleColor(const QColor &color, int state)
{
    m_titleColors.insert(state, color);
    refresh();
}

void Button::setTitleFont(const QFont &f)
{
    setFont(f);
    updateGeometry();
    update();
}

void Button::setContentHorizontalAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void Button::setTitleEdgeInsets(const QMarginsF &insets)
{
    m_titleInsets = insets;
    update();
}

void Button::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    refresh();
}

QSize Button::sizeHint() const
{
    const QPixmap bg = currentBackgroundImage();
    // A background image alone decides the size, whatever the image and title are.
    if (!bg.isNull())
        return bg.deviceIndependentSize().toSize();
    const QPixmap img = currentImage();
    QSizeF size = img.isNull() ? QSizeF() : img.deviceIndependentSize();
    const QString t = currentTitle();
    if (!t.isEmpty()) {
        const QFontMetricsF fm(font());
        size.setWidth(size.width() + fm.horizontalAdvance(t));
        size.setHeight(qMax(size.height(), fm.height()));
    }
    return size.toSize().expandedTo(QSize(1, 1));
}

void Button::sizeToFit()
{
    resize(sizeHint());
}

void Button::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // Enabling or disabling flips the Disabled bit, which may change what is shown.
    if (event->type() == QEvent::EnabledChange)
        refresh();
}

void Button::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    m_shownBackground.draw(p, bounds, currentBackgroundImage());

    const QPixmap img = currentImage();
    QString t = currentTitle();
    const QFontMetricsF fm(font());
    QSizeF imgSize = img.isNull() ? QSizeF() : img.deviceIndependentSize();
    // An image larger than the button shrinks to fit, keeping its shape; a
    // title too long for the room left ends in an ellipsis.
    if (imgSize.width() > bounds.width() || imgSize.height() > bounds.height())
        imgSize.scale(bounds.size(), Qt::KeepAspectRatio);
    qreal textWidth = t.isEmpty() ? 0 : fm.horizontalAdvance(t);
    // Room for the title is what the image and horizontal insets leave: width 100, image 30,
    // insets 10 and 0 give 60, so an 80-wide title is elided to 60.
    const qreal room = bounds.width() - imgSize.width() - m_titleInsets.left() - m_titleInsets.right();
    if (textWidth > room) {
        t = fm.elidedText(t, Qt::ElideRight, qMax<qreal>(0, room));
        textWidth = qMax<qreal>(0, room);
    }
    const qreal total = imgSize.width() + textWidth;
    // Image and title move as one block, centred unless aligned left or right.
    qreal x = (bounds.width() - total) / 2;
    if (m_alignment & Qt::AlignLeft)
        x = 0;
    else if (m_alignment & Qt::AlignRight)
        x = bounds.width() - total;
    if (!img.isNull()) {
        QRectF r(QPointF(x, (bounds.height() - imgSize.height()) / 2), imgSize);
        m_shownImage.draw(p, r, img);
    }
    if (!t.isEmpty()) {
        QRectF r(x + imgSize.width(), 0, textWidth, bounds.height());
        // Insets shift the title's box rather than shrink it: a left inset of 10 moves it 10
        // right, a right inset moves it left.
        r.translate(m_titleInsets.left() - m_titleInsets.right(), m_titleInsets.top() - m_titleInsets.bottom());
        p.setPen(currentTitleColor());
        p.setFont(font());
        p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, t);
    }
}

} // namespace tide
