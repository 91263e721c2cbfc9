#include "app/SettingRemindTableViewCell.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

SettingRemindTableViewCell::SettingRemindTableViewCell(const QString &reuseIdentifier, QWidget *parent)
    : SettingTableCell(reuseIdentifier, parent)
{
    m_titleLabel = new QLabel(contentView());
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setFont(tide::Fonts::system(20));
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_titleLabel->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    m_numberLabel = new QLabel(contentView());
    m_numberLabel->setTextFormat(Qt::PlainText);
    m_numberLabel->setFont(tide::Fonts::system(20));
    m_numberLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_numberLabel->setStyleSheet(QStringLiteral("color: #04a2f4; background: transparent;"));
    layoutContent();
}

void SettingRemindTableViewCell::layoutContent()
{
    if (!m_titleLabel)
        return;
    const QRectF content = tide::bounds(contentView());
    tide::setFrame(m_titleLabel, QRectF(10, 0, 160, content.height()));
    tide::setFrame(m_numberLabel, QRectF(content.width() - 120, 0, 80, content.height()));
}
