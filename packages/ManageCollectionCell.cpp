/*
 * Builds one package tile: a full-size holder carrying the icon, a character-wrapping amount label
 * laid exactly over the icon, and the price label under it. Placeholder texts show until the grid
 * fills them.
 */
#include "packages/ManageCollectionCell.h"

#include "platform/images/Images.h"
#include "platform/ui/CharWrapLabel.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

ManageCollectionCell::ManageCollectionCell(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    const qreal w = frame.width();
    const qreal h = frame.height();
    const QPixmap icon = tide::imageNamed(QStringLiteral("taocanicon.png"));
    // The icon's size in points: a 90 x 90 pixel picture at ratio 2 gives 45 x 45, and a missing
    // picture lays out as 45 x 45.
    const QSizeF i = icon.isNull() ? QSizeF(45, 45) : QSizeF(icon.size()) / icon.devicePixelRatio();

    auto *holder = new tide::ImageView;
    tide::setFrame(holder, QRectF(0, 0, w, h));
    tide::addSubview(this, holder);

    m_typeImageView = new tide::ImageView(icon);
    tide::setFrame(m_typeImageView, QRectF((w - i.width()) / 2, 15, i.width(), i.height()));
    tide::addSubview(holder, m_typeImageView);

    // The amount wraps by character over as many lines as it needs.
    m_nameLabel = new tide::CharWrapLabel(QStringLiteral("0M"));
    m_nameLabel->setAlignment(Qt::AlignCenter);
    m_nameLabel->setFont(tide::Fonts::system(12));
    QPalette pal = m_nameLabel->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    m_nameLabel->setPalette(pal);
    m_nameLabel->setAttribute(Qt::WA_TranslucentBackground);
    tide::setFrame(m_nameLabel, tide::frame(m_typeImageView));
    tide::addSubview(holder, m_nameLabel);

    m_muchLabel = new QLabel(QStringLiteral("0元"));
    m_muchLabel->setTextFormat(Qt::PlainText);
    m_muchLabel->setAlignment(Qt::AlignCenter);
    m_muchLabel->setFont(tide::Fonts::system(16));
    m_muchLabel->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    // The price fills the rest below the icon: with a 45-high icon it starts at 70 and takes h -
    // 70.
    tide::setFrame(m_muchLabel, QRectF(0, i.height() + 25, w, h - i.height() - 25));
    tide::addSubview(holder, m_muchLabel);
}

// Returns the first image view found among the icon's children, or null when none was added.
tide::ImageView *ManageCollectionCell::hotMark() const
{
    for (QWidget *child : tide::subviews(m_typeImageView))
        if (auto *mark = qobject_cast<tide::ImageView *>(child))
            return mark;
    return nullptr;
}
