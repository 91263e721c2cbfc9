#include "app/SettingRemindTableViewCell.h"

#include "common/LineLabel.h"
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
    // A threshold shows every digit: a five-digit one fits as it is, a longer
    // one is squeezed to the label's width.
    auto *number = new tide::LineLabel(contentView());
    number->setOverflow(tide::LineLabel::SqueezeToFit);
    number->setFont(tide::Fonts::system(20));
    number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    number->setTextColor(QColor(0x04, 0xa2, 0xf4));
    m_numberLabel = number;
    layoutContent();
}

void SettingRemindTableViewCell::layoutContent()
{
    if (!m_titleLabel)
        return;
    const QRectF content = tide::bounds(contentView());
    tide::setFrame(m_titleLabel, QRectF(10, 0, 160, content.height()));
    // Its right edge where the phone's is, 40 points from the row's end; it
    // reaches 20 points further left than the phone's, so that a five-digit
    // threshold with its unit ("10999MB") is not cut.
    tide::setFrame(m_numberLabel, QRectF(content.width() - 140, 0, 100, content.height()));
}
