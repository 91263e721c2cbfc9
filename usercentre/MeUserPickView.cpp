/*
 * Lays out a choosing panel: a painted tool bar with cancel and save buttons over a picker wheel
 * filled with the given strings. The wheel's row handler calls didSelectRow, which records the row
 * index in m_tags and its string in m_strSelect. save passes those two to the delegate, and cancel
 * asks it to dismiss. Until the wheel reports a row, the choice is row 0 with the first string, or
 * an empty string when the list is empty.
 */
#include "usercentre/MeUserPickView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"
#include "usercentre/PickerWheel.h"

#include <QPainter>

namespace {

// The tool bar over the wheel: a light bar with a hairline at its bottom.
class ToolBar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor("#f7f7f8"));
        p.setPen(QColor("#c8c7cc"));
        // The line is drawn half a point above the bottom so a one-point pen falls wholly inside
        // the widget instead of half outside it.
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }
};

tide::Button *doneStyleItem(const QString &title, QWidget *parent)
{
    auto *item = new tide::Button(parent);
    item->setTitle(title);
    item->setTitleColor(QColor("#007aff"));
    // The pressed title is a paler shade so a tap shows on the button.
    item->setTitleColor(QColor("#99c8ff"), tide::Button::Highlighted);
    item->setTitleFont(tide::Fonts::boldSystem(17));
    return item;
}

} // namespace

MeUserPickView::MeUserPickView(const QRectF &frame, const QStringList &souceArray, QWidget *parent)
    : QWidget(parent)
    , m_souceArray(souceArray)
    , m_strSelect(souceArray.value(0))
{
    tide::setFrame(this, frame);
    tide::setBackgroundColor(this, Qt::white);

    auto *bar = new ToolBar(this);
    tide::setFrame(bar, QRectF(0, 0, frame.width(), 36));
    m_cancel = doneStyleItem(QStringLiteral("取消"), bar);
    tide::setFrame(m_cancel, QRectF(6, 0, 60, 36));
    m_save = doneStyleItem(QStringLiteral("保存"), bar);
    // The save button mirrors cancel: 60 wide and 6 in from the right edge, hence width − 66.
    tide::setFrame(m_save, QRectF(frame.width() - 66, 0, 60, 36));
    connect(m_cancel, &QAbstractButton::clicked, this, &MeUserPickView::cancel);
    connect(m_save, &QAbstractButton::clicked, this, &MeUserPickView::save);

    m_pickerview = new PickerWheel(this);
    tide::setFrame(m_pickerview, QRectF(0, 36, frame.width(), 200));
    m_pickerview->setRows(m_souceArray);
    m_pickerview->setShowsSelectionIndicator(true);
    m_pickerview->setRowSelectedHandler([this](int row) { didSelectRow(row); });
}

void MeUserPickView::setDelegate(MeUserPickViewDelegate *delegate)
{
    m_delegate = delegate;
    // The QPointer tracks the delegate only when it is also a QObject; otherwise it stays null,
    // delegate() returns nullptr, and save and cancel then do nothing.
    m_delegateObject = dynamic_cast<QObject *>(delegate);
}

MeUserPickViewDelegate *MeUserPickView::delegate() const
{
    return m_delegateObject ? m_delegate : nullptr;
}

void MeUserPickView::didSelectRow(int row)
{
    // An out-of-range row is ignored, so the last valid choice stays.
    if (row < 0 || row >= m_souceArray.size())
        return;
    m_tags = row;
    m_strSelect = m_souceArray.at(row);
    // The wheel is moved only when it is not already on the row, so a call coming from the wheel's
    // own handler does not select again.
    if (m_pickerview->selectedRow() != row)
        m_pickerview->selectRow(row);
}

void MeUserPickView::save()
{
    if (MeUserPickViewDelegate *d = delegate())
        d->savePickView(m_strSelect, m_tags);
}

void MeUserPickView::cancel()
{
    if (MeUserPickViewDelegate *d = delegate())
        d->disPickView();
}
