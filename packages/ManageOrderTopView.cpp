/*
 * Builds the order page's header. The plain constructor only sets the frame; the full one adds the
 * name line, two caption-and-value boxes and the bottom line, and keeps the labels the controller
 * reads or changes.
 */
#include "packages/ManageOrderTopView.h"

#include "platform/images/Images.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

namespace {

// Adds a centred plain-text label in the given colour, on a clear background, to the parent and
// returns it.
QLabel *boxLabel(const QString &text, const QString &colour, const QRectF &frame, QWidget *parent)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(tide::Fonts::system(16));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
    tide::setFrame(label, frame);
    tide::addSubview(parent, label);
    return label;
}

} // namespace

ManageOrderTopView::ManageOrderTopView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
}

ManageOrderTopView::ManageOrderTopView(const QRectF &frame, const QString &andNameTitle, const QString &andFlowsAll,
                                       const QString &andMuchUse, QWidget *parent)
    : ManageOrderTopView(frame, parent)
{
    const qreal w = frame.width();
    const qreal h = frame.height();
    tide::setBackgroundColor(this, QColor("#eeeeee"));

    m_label = new QLabel(andNameTitle);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFont(tide::Fonts::system(16));
    m_label->setStyleSheet(QStringLiteral("color: #22252a; background: white;"));
    tide::setFrame(m_label, QRectF(0, 0, w, 40));
    tide::addSubview(this, m_label);

    // Each box is half the width less one point and sits 42 down, so the grey background shows as
    // two-point lines under the name and between the boxes. With a 320 x 120 frame the boxes are
    // 159 x 80, and the two 30-high labels sit at 10 and 40.
    const QSizeF box(w / 2 - 1, h - 40);
    const qreal labelHeight = (box.height() - 20) / 2;
    auto *left = new QWidget;
    tide::setFrame(left, QRectF(QPointF(0, 42), box));
    tide::setBackgroundColor(left, Qt::white);
    tide::addSubview(this, left);
    // The caption starts as 国内流量; the controller replaces it with the package kind.
    m_labelName = boxLabel(QStringLiteral("国内流量"), QStringLiteral("grey"), QRectF(0, 10, box.width(), labelHeight), left);
    m_amount = boxLabel(andFlowsAll, QStringLiteral("red"), QRectF(0, labelHeight + 10, box.width(), labelHeight), left);

    auto *right = new QWidget;
    tide::setFrame(right, QRectF(QPointF(w / 2 + 1, 42), box));
    tide::setBackgroundColor(right, Qt::white);
    tide::addSubview(this, right);
    // The right caption never changes, so it is not kept.
    boxLabel(QStringLiteral("资费标准"), QStringLiteral("grey"), QRectF(0, 10, box.width(), labelHeight), right);
    m_price = boxLabel(andMuchUse, QStringLiteral("red"), QRectF(0, labelHeight + 10, box.width(), labelHeight), right);

    // The line below the header (the header does not clip it on the phone;
    // here it is the header's last point row).
    auto *line = new tide::ImageView(tide::imageNamed(QStringLiteral("miaobian.png")));
    tide::setFrame(line, QRectF(0, h - 1, w, 1));
    tide::addSubview(this, line);
}
