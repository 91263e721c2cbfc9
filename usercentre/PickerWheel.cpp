/*
 * Lays out each row relative to the selected one, shifted by the current drag, and paints or lists
 * only rows whose centre lies within half the widget's height of the middle. A press records where
 * the pointer went down and each move shifts the rows live. On release the wheel turns by the
 * whole rows dragged, or, if the pointer moved 4 points or less, to the row under it. Each
 * mouse-wheel notch turns one row. Every user turn goes through turnTo, the only place that calls
 * the handler.
 */
#include "usercentre/PickerWheel.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/PaintedTexts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

PickerWheel::PickerWheel(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The rows in sight, each where a tap turns the wheel to it.
    tide::setPaintedTexts(this, [this] {
        QList<tide::PaintedText> rows;
        for (int i = 0; i < m_rows.size(); ++i) {
            const qreal centre = rowCentre(i);
            // The same test the painter uses, so a row is listed exactly when it is drawn.
            if (std::abs(centre - height() / 2.0) <= height() / 2.0)
                rows.append({m_rows.at(i), QRectF(0, centre - kRowHeight / 2.0, width(), kRowHeight), true});
        }
        return rows;
    });
}

void PickerWheel::setRows(const QStringList &rows)
{
    m_rows = rows;
    // Keeps the selection inside the new list; an empty list leaves it at 0.
    m_selected = qBound(0, m_selected, qMax(0, int(rows.size()) - 1));
    update();
}

void PickerWheel::selectRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_selected = row;
    update();
}

void PickerWheel::turnTo(int row)
{
    row = qBound(0, row, qMax(0, int(m_rows.size()) - 1));
    // Because the row is clamped first, a turn past either end lands on the end row; the handler
    // fires only when the row actually changes.
    if (m_rows.isEmpty() || row == m_selected)
        return;
    m_selected = row;
    update();
    if (m_handler)
        m_handler(row);
}

void PickerWheel::setShowsSelectionIndicator(bool shows)
{
    m_indicator = shows;
    update();
}

qreal PickerWheel::rowCentre(int row) const
{
    // Example: height 180, selected 2, no drag: row 4 centres at 90 + 2 × 36 = 162.
    return height() / 2.0 + (row - m_selected) * kRowHeight + m_drag;
}

int PickerWheel::rowAt(qreal y) const
{
    const qreal middle = height() / 2.0;
    // Inverse of rowCentre, shifted by half a row so each row owns the band 18 points either side
    // of its centre. Example: height 180, selected 2, y 170 gives floor(98 / 36) = 2, so row 4.
    // The result may fall outside the list; turnTo clamps it.
    return m_selected + int(std::floor((y - middle + kRowHeight / 2.0) / kRowHeight));
}

void PickerWheel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal middle = height() / 2.0;
    for (int i = 0; i < m_rows.size(); ++i) {
        const qreal centre = rowCentre(i);
        // 0 at the middle, 1 at the top or bottom edge.
        const qreal distance = std::abs(centre - middle) / (height() / 2.0);
        if (distance > 1.0)
            continue;
        // Rows further from the middle are smaller and paler, as on a wheel.
        QFont font = tide::Fonts::system(i == m_selected && !m_dragging ? 22 : 20 - 4 * distance);
        p.setFont(font);
        QColor colour(0, 0, 0);
        colour.setAlphaF(1.0 - 0.7 * distance);
        p.setPen(colour);
        p.drawText(QRectF(0, centre - kRowHeight / 2.0, width(), kRowHeight), Qt::AlignCenter, m_rows.at(i));
    }
    if (m_indicator) {
        p.setPen(QPen(QColor("#c8c7cc"), 1));
        p.drawLine(QPointF(0, middle - kRowHeight / 2.0), QPointF(width(), middle - kRowHeight / 2.0));
        p.drawLine(QPointF(0, middle + kRowHeight / 2.0), QPointF(width(), middle + kRowHeight / 2.0));
    }
}

void PickerWheel::mousePressEvent(QMouseEvent *event)
{
    m_pressY = event->position().y();
    m_drag = 0;
    m_dragging = false;
}

void PickerWheel::mouseMoveEvent(QMouseEvent *event)
{
    m_drag = event->position().y() - m_pressY;
    // Only a move beyond 4 points counts as a drag, so a slightly shaky click still selects by
    // position.
    m_dragging = std::abs(m_drag) > 4;
    update();
}

void PickerWheel::mouseReleaseEvent(QMouseEvent *event)
{
    const qreal drag = event->position().y() - m_pressY;
    m_drag = 0;
    const bool dragged = m_dragging || std::abs(drag) > 4;
    m_dragging = false;
    if (dragged)
        turnTo(m_selected - int(std::lround(drag / kRowHeight)));
    else
        turnTo(rowAt(event->position().y()));
    update();
}

void PickerWheel::wheelEvent(QWheelEvent *event)
{
    // Each notch is 120 units, so smaller touchpad deltas give 0 and turn nothing.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        turnTo(m_selected - steps);
    event->accept();
}
