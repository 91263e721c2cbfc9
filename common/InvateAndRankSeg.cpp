/*
 * Builds a row of IconButton segments over an optional PictureView background and keeps one of
 * them selected. Each button carries the tag 100 plus its index. segmentButton finds buttons again
 * by that tag, and handleSelect turns a button's tag back into an index. A tap goes from the
 * button's clicked signal to handleSelect and then setSelectedSegmentIndex, which deselects the
 * old button before selecting the new one; then come the valueChanged signal and finally the
 * callback.
 */
#include "common/InvateAndRankSeg.h"

#include "common/IconButton.h"
#include "common/PictureView.h"
#include "platform/images/Images.h"
#include "platform/ui/View.h"

namespace {
constexpr int kFirstSegmentTag = 100;
}

InvateAndRankSeg::InvateAndRankSeg(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
}

InvateAndRankSeg::InvateAndRankSeg(const QRectF &frame, const QStringList &Icons, const QStringList &selectedicons,
                                   QWidget *parent)
    : InvateAndRankSeg(frame, parent)
{
    // m_count must be set before the buttons are made, since each button's width is the bounds
    // divided by it.
    m_count = int(Icons.size());
    m_bgImgView = new tide::PictureView(this);
    tide::setFrame(m_bgImgView, tide::bounds(this));
    // Lowered so the background stays beneath the buttons added after it.
    m_bgImgView->lower();
    // value() yields an empty name where the selected list is shorter, which leaves that button
    // without a selected image.
    for (int i = 0; i < m_count; ++i)
        insertSegmentWithicon(Icons.at(i), selectedicons.value(i), i, false);
    if (tide::IconButton *first = segmentButton(m_selectedSegmentIndex))
        first->setSelected(true);
}

void InvateAndRankSeg::insertSegmentWithicon(const QString &icon, const QString &selectedicon, int atIndex, bool)
{
    auto *button = new tide::IconButton(this);
    tide::setTag(button, kFirstSegmentTag + atIndex);
    button->setNormalImage(tide::imageNamed(icon));
    if (!selectedicon.isEmpty())
        button->setSelectedImage(tide::imageNamed(selectedicon));
    connect(button, &QAbstractButton::clicked, this, [this, button] { handleSelect(button); });
    const QRectF b = tide::bounds(this);
    const qreal w = m_count > 0 ? b.width() / m_count : b.width();
    // With a width of 300 and two segments each slot is 150 wide, so segment 1 starts at x 150;
    // with a count of 0 the button fills the whole width.
    tide::setFrame(button, QRectF(w * atIndex, 0, w, b.height()));
    button->show();
}

void InvateAndRankSeg::setNamesImage(const QString &name)
{
    if (m_bgImgView)
        m_bgImgView->setImage(tide::imageNamed(name));
}

tide::IconButton *InvateAndRankSeg::segmentButton(int index) const
{
    if (index < 0 || index >= m_count)
        return nullptr;
    // The search starts at the control itself, which carries no tag.
    return dynamic_cast<tide::IconButton *>(tide::viewWithTag(const_cast<InvateAndRankSeg *>(this),
                                                              kFirstSegmentTag + index));
}

void InvateAndRankSeg::setSelectedSegmentIndex(int index)
{
    if (index == m_selectedSegmentIndex)
        return;
    if (index < 0 || index >= m_count)
        return;
    if (tide::IconButton *old = segmentButton(m_selectedSegmentIndex))
        old->setSelected(false);
    m_selectedSegmentIndex = index;
    if (tide::IconButton *now = segmentButton(index))
        now->setSelected(true);
}

void InvateAndRankSeg::handleSelect(QAbstractButton *button)
{
    const int index = tide::tag(button) - kFirstSegmentTag;
    if (index == m_selectedSegmentIndex || index < 0 || index >= m_count)
        return;
    setSelectedSegmentIndex(index);
    update();
    emit valueChanged();
    if (m_controlEventBlock)
        m_controlEventBlock(m_selectedSegmentIndex, this);
}
