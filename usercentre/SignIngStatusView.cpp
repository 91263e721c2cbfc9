#include "usercentre/SignIngStatusView.h"

#include "platform/images/Images.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

SignIngStatusView::SignIngStatusView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    tide::setBackgroundColor(this, Qt::white);
    createBth();
}

void SignIngStatusView::createBth()
{
    m_signBtn = new tide::Button;
    tide::setFrame(m_signBtn, QRectF(15, 0, 290, 42.5));
    m_signBtn->setBackgroundImage(tide::imageNamed(QStringLiteral("WillSign.png")), tide::Button::Normal);
    tide::addSubview(this, m_signBtn);

    m_numLabel = new QLabel;
    m_numLabel->setTextFormat(Qt::PlainText);
    m_numLabel->setAlignment(Qt::AlignCenter);
    m_numLabel->setFont(tide::Fonts::system(22));
    // The label paints its text in its own text colour, not in the colour
    // of the button it sits on.
    m_numLabel->setForegroundRole(QPalette::WindowText);
    QPalette pal = m_numLabel->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    m_numLabel->setPalette(pal);
    m_numLabel->setText(QStringLiteral("签到"));
    // Taps go through the label to the button.
    m_numLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    tide::setFrame(m_numLabel, QRectF(0, 0, 290, 42.5));
    tide::addSubview(m_signBtn, m_numLabel);
}
