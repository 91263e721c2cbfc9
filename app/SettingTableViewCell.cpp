/*
 * Builds a settings row that has a title label and a switch inside the cell's content view. The
 * constructor creates both widgets and places them once, and layoutContent places them again from
 * the content view's current bounds.
 */
#include "app/SettingTableViewCell.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Switch.h"
#include "platform/ui/View.h"

SettingTableViewCell::SettingTableViewCell(const QString &reuseIdentifier, QWidget *parent)
    : SettingTableCell(reuseIdentifier, parent)
{
    m_titleLabel = new QLabel(contentView());
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setFont(tide::Fonts::system(20));
    m_titleLabel->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    m_smallSwitch = new tide::Switch(contentView());
    m_smallSwitch->setOnTintColor(QColor(66, 210, 78));
    layoutContent();
}

void SettingTableViewCell::layoutContent()
{
    // m_titleLabel stays null until the constructor has created it, so a layout pass that runs
    // earlier does nothing.
    if (!m_titleLabel)
        return;
    const QRectF content = tide::bounds(contentView());
    tide::setFrame(m_titleLabel, QRectF(10, 0, 120, content.height()));
    // The switch is 60 by 30 and sits 80 points in from the right edge, so a 320-wide content view
    // puts it at x 240.
    tide::setFrame(m_smallSwitch, QRectF(content.width() - 80, 10, 60, 30));
}
