/*
 * Shows one entry as a picture button with its name below it; setNavCardData fills the slot, and
 * clear empties and hides it for the card that owns it.
 */
#include "navigation/GamesAndRecommandCell.h"

#include "common/LineLabel.h"
#include "navigation/NavPageKit.h"
#include "platform/pictures/RemoteImage.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

GamesAndRecommandCell::GamesAndRecommandCell(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    // Centres the 47-wide picture in a quarter of the screen width minus 14. For a 320-wide
    // screen, (306/4 - 47)/2 = 14.75, used as both the x and the y offset.
    const qreal q = ((navpage::screenWidth() - 14) / 4 - 47) / 2;
    m_ImgBtn = new BrowerButton(this);
    tide::setFrame(m_ImgBtn, QRectF(q, q, 47, 47));
    // A name too long for the label ends in "…", as on the phone.
    m_nameLabel = new tide::LineLabel(this);
    tide::setFrame(m_nameLabel, QRectF(q, q + 50, 47, 16));
    m_nameLabel->setFont(tide::Fonts::system(10));
}

void GamesAndRecommandCell::setNavCardData(const std::optional<NavCardModelDatas> &entry)
{
    m_navCardData = entry;
    // A null entry is stored, but the picture and name of the previous entry stay on screen.
    if (!entry)
        return;
    tide::setBackgroundImageWithURL(m_ImgBtn, navpage::textOf(entry->imageurlData), tide::Button::Normal);
    m_nameLabel->setText(navpage::textOf(entry->nameData));
}

void GamesAndRecommandCell::clear(QObject *receiver)
{
    m_navCardData.reset();
    m_ImgBtn->setNavCardData(std::nullopt);
    navpage::clearSlot(m_ImgBtn, receiver);
    // The button is shown again, so a later fill only has to show the cell.
    m_ImgBtn->show();
    m_nameLabel->clear();
    hide();
}
