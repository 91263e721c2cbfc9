/*
 * Builds the account header: an avatar on the left, sized from the view's height, and two lines to
 * its right, each a grey caption and a black value (the phone number, then the balance). The
 * constructor sets the frame first and then calls cretePhNumber, which reads the bounds to lay
 * everything out and keeps the two value labels. The setters store the new text and rewrite those
 * labels in place. The balance goes through remainText both at build time and on update, so it is
 * formatted the same way on both paths.
 */
#include "usercentre/MeUserChargeView.h"

#include "common/UIColorColorHex.h"
#include "platform/images/Images.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <QLabel>

namespace {

QLabel *makeLabel(QWidget *parent, const QRectF &frame, const QString &text, const QColor &colour)
{
    auto *label = new QLabel;
    // Plain-text format keeps a phone number or amount from ever being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(tide::Fonts::system(18));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    label->setText(text);
    tide::setFrame(label, frame);
    tide::addSubview(parent, label);
    return label;
}

} // namespace

MeUserChargeView::MeUserChargeView(const QRectF &frame, const tide::Text &andPhoneNumber,
                                   const tide::Text &andChargeRemaining, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    tide::setBackgroundColor(this, Qt::white);
    cretePhNumber(andPhoneNumber, andChargeRemaining);
}

QString MeUserChargeView::remainText(const tide::Text &remain)
{
    // No text counts as 0 and gives "0.00元"; otherwise floatValue's number is printed with two
    // decimals, so "12.5" becomes "12.50元".
    const float amount = remain ? tide::floatValue(*remain) : 0.0f;
    return tide::cformat("%.2f", double(amount)) + QStringLiteral("元");
}

void MeUserChargeView::cretePhNumber(const tide::Text &phoneNumber, const tide::Text &andChargeRemaining)
{
    // Every size comes from the view's own bounds, so the constructor's setFrame must run before
    // this call.
    const QRectF b = tide::bounds(this);
    const qreal W = b.width();
    const qreal H = b.height();

    auto *avatar = new tide::ImageView(tide::imageNamed(QStringLiteral("touxiang2.png")));
    // The avatar is a square of side H − 30 at (10, 10); with H = 90 it is 60 by 60.
    tide::setFrame(avatar, QRectF(10, 10, H - 30, H - 30));
    tide::addSubview(this, avatar);

    const qreal avatarWidth = H - 30;
    // Text starts 6 points past the avatar: with a 60-point avatar, x = 10 + 6 + 60 = 76.
    const qreal x = 10 + 6 + avatarWidth;
    qreal y = 10 + 12;
    // Two equal lines share the height left after 22 points top and bottom: H = 90 gives (90 − 44)
    // / 2 = 23 each.
    const qreal line = (H - 2 * y) / 2;
    // The width right of the avatar, less 10-point margins and the 6-point gap, is cut in fifths:
    // caption two, value three. W = 320 and a 60-point avatar give (320 − 20 − 6 − 60) / 5 = 46.8.
    const qreal unit = (W - 2 * 10 - 6 - avatarWidth) / 5;
    const QColor grey = UIColorColorHex::colorWithHexString(QStringLiteral("#888888"));

    makeLabel(this, QRectF(x, y, 2 * unit, line), QStringLiteral("手机号码:"), grey);
    // Only the value labels are kept, since the captions never change after this.
    m_labelNumber = makeLabel(this, QRectF(x + 2 * unit, y, 3 * unit, line), phoneNumber.value_or(QString()), Qt::black);
    y += line;
    makeLabel(this, QRectF(x, y, 2 * unit, line), QStringLiteral("话费余额:"), grey);
    m_labelRemain = makeLabel(this, QRectF(x + 2 * unit, y, 3 * unit, line), remainText(andChargeRemaining), Qt::black);
}

void MeUserChargeView::setUserPhoneNumber(const tide::Text &number)
{
    m_userPhoneNumber = number;
    if (m_labelNumber)
        m_labelNumber->setText(number.value_or(QString()));
}

void MeUserChargeView::setUserRemain(const tide::Text &remain)
{
    m_userRemain = remain;
    if (m_labelRemain)
        m_labelRemain->setText(remainText(remain));
}
