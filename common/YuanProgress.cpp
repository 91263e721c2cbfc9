#include "common/YuanProgress.h"

#include "common/LineLabel.h"
#include "common/PictureView.h"
#include "platform/images/Images.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

YuanProgress::YuanProgress(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    m_imgV = new tide::PictureView(this);
    // The ring covers the view: the one user places it at (0, 0).
    tide::setFrame(m_imgV, frame);

    const qreal w = frame.width();
    const qreal h = frame.height();
    auto *label = new tide::LineLabel(this);
    tide::setFrame(label, QRectF((w - 20) / 2, (h - 20) / 2, 20, 20));
    label->setFont(tide::Fonts::named("UniDreamLED", 14));
    label->setAlignment(Qt::AlignCenter);
    label->setTextColor(Qt::white);
    // The LED face stands in for a narrower one: squeeze "100" into the ring
    // rather than cut a digit.
    label->setOverflow(tide::LineLabel::SqueezeToFit);
    m_prograssLabel = label;
}

QString YuanProgress::ringImageName(const QString &number)
{
    return QStringLiteral("quan%1.png").arg(qBound(0, tide::intValue(number), 100));
}

void YuanProgress::setProgressNumber(const tide::Text &number)
{
    m_progressNumber = number;
    if (number) {
        m_ringName = ringImageName(*number);
        m_imgV->setImage(tide::imageNamed(m_ringName));
    }
    m_prograssLabel->setText(tide::formatObject(number));
}
