/*
 * Builds one cell of the tools card: a 38-point icon button centred near the top with a 38-point
 * name label under it. A tap reaches the delegate only when the button carries an entry.
 * setUsedtoolNavCardData stores the entry on both the cell and its button, so the tap handler and
 * the delegate read the same record.
 */
#include "navigation/AlwaysUsedTools.h"

#include "common/LineLabel.h"
#include "navigation/NavPageKit.h"
#include "platform/pictures/RemoteImage.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

AlwaysUsedTools::AlwaysUsedTools(const QRectF &frame, QWidget *parent)
    : tide::CollectionViewCell(frame, parent)
{
    const qreal w = frame.width();
    m_toolBtn = new BrowerButton(contentView());
    tide::setFrame(m_toolBtn, QRectF((w - 38) / 2, 10, 38, 38));
    // A name too long for the label ends in "…", as on the phone.
    m_toolName = new tide::LineLabel(contentView());
    tide::setFrame(m_toolName, QRectF((w - 38) / 2, 48, 38, 20));
    m_toolName->setFont(tide::Fonts::system(12));
    m_toolName->setAlignment(Qt::AlignCenter);
    connect(m_toolBtn, &QAbstractButton::clicked, this, [this] {
        // A tap on a cell that was given no entry reaches no delegate.
        if (m_delegate && m_toolBtn->navCardData())
            m_delegate->toolBtnCLick(m_toolBtn);
    });
}

void AlwaysUsedTools::setUsedtoolNavCardData(const std::optional<NavCardModelDatas> &tool)
{
    m_tool = tool;
    m_toolBtn->setNavCardData(tool);
    // An empty entry clears the button's record but leaves the old picture and name on show.
    if (!tool)
        return;
    tide::setBackgroundImageWithURL(m_toolBtn, navpage::textOf(tool->imageurlData), tide::Button::Normal);
    m_toolName->setText(navpage::textOf(tool->nameData));
}
