/*
 * Lays out and drives the always-visited site cell. Every child sits on an inner panel painted
 * through a RockingEffect, so edit mode can rotate the whole panel at once. A long press first
 * asks gestureRecognizerShouldBegin, which lets it start only when the shared LongPressControl
 * holds no mark of these cells, and records that this cell put the mark there. The mark is taken
 * away when the press ends, when the cell is reused or when it is destroyed. Entering edit mode
 * shows the delete button and starts an endless back-and-forth swing; leaving it eases the angle
 * back to zero.
 */
#include "navigation/AlwaysVisitedCellItem.h"

#include "common/NSStringAddition.h"
#include "navigation/LogCategories.h"
#include "navigation/LongPressControl.h"
#include "navigation/NavPageKit.h"
#include "platform/images/Images.h"
#include "platform/pictures/RemoteImage.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ShownPicture.h"
#include "platform/ui/View.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QtMath>
#include <limits>

// Draws the panel turned about its centre.
class RockingEffect : public QGraphicsEffect
{
public:
    explicit RockingEffect(QObject *parent)
        : QGraphicsEffect(parent)
    {
    }
    qreal angle() const { return m_angle; }
    // updateBoundingRect comes before update so Qt asks boundingRectFor again with the new angle;
    // otherwise the turned corners would be painted within the old area.
    void setAngle(qreal radians)
    {
        m_angle = radians;
        updateBoundingRect();
        update();
    }

protected:
    QRectF boundingRectFor(const QRectF &rect) const override
    {
        if (m_angle == 0)
            return rect;
        // The area grows to the axis-aligned bounds of the turned rectangle, so the rotated
        // corners stay inside what is repainted.
        return turn(rect).mapRect(rect);
    }
    void draw(QPainter *painter) override
    {
        // At zero the source is drawn directly, without taking a pixmap of it.
        if (m_angle == 0) {
            drawSource(painter);
            return;
        }
        QPoint offset;
        // NoPad gives the source with no extra border; offset receives the pixmap's top-left
        // corner in logical coordinates.
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
        painter->save();
        // Combined with the painter's current transform, so the rotation is about the source's
        // centre rather than the origin.
        painter->setTransform(turn(source), true);
        m_turned.draw(*painter, QRectF(offset, pixmap.deviceIndependentSize()), pixmap);
        painter->restore();
    }

private:
    // Translate to the centre, rotate, translate back: a point p maps to c + R(p − c), so the
    // centre c stays still.
    QTransform turn(const QRectF &rect) const
    {
        QTransform t;
        t.translate(rect.center().x(), rect.center().y());
        t.rotateRadians(m_angle);
        t.translate(-rect.center().x(), -rect.center().y());
        return t;
    }
    qreal m_angle = 0;
    tide::ShownPicture m_turned;
};

namespace {
// The middle of a 76.5-point cell, on which eye and count are centred.
constexpr qreal kCountCentre = 38.25;
} // namespace

AlwaysVisitedCellItem::AlwaysVisitedCellItem(const QRectF &frame, QWidget *parent)
    : tide::CollectionViewCell(frame, parent)
{
    const qreal w = frame.width();
    m_animationVIew = new QWidget(contentView());
    m_effect = new RockingEffect(m_animationVIew);
    m_animationVIew->setGraphicsEffect(m_effect);

    m_TuPianImgView = new tide::ImageView(m_animationVIew);
    m_WebName = new tide::LineLabel(m_animationVIew);
    m_WebName->setAlignment(Qt::AlignCenter);
    m_WebName->setFont(tide::Fonts::system(13));
    m_eyesImgView = new tide::ImageView(tide::imageNamed(QStringLiteral("eye.png")), m_animationVIew);
    // These first frames assume a block 55 wide; setMyHistoryWebData centres eye and count on
    // kCountCentre again once the count is known.
    tide::setFrame(m_eyesImgView, QRectF((w - 55) / 2, 98, 9, 5));
    m_visitedNum = new QLabel(m_animationVIew);
    m_visitedNum->setTextFormat(Qt::PlainText);
    tide::setFrame(m_visitedNum, QRectF((w - 55) / 2 + 14, 98, 46, 5));
    m_visitedNum->setFont(tide::Fonts::system(6));
    m_visitedNum->setText(QStringLiteral("0"));

    m_shanchuBtn = new tide::Button(m_animationVIew);
    // Called only after the delete button exists, because layoutForSize sets its frame too.
    layoutForSize(frame.size());
    const QPixmap cross = tide::imageNamed(QStringLiteral("navChahao.png"));
    m_shanchuBtn->setBackgroundImage(cross, tide::Button::Normal);
    m_shanchuBtn->setBackgroundImage(cross, tide::Button::Highlighted);
    // Hidden until setEditing(true).
    m_shanchuBtn->setHidden(true);
    connect(m_shanchuBtn, &QAbstractButton::clicked, this, &AlwaysVisitedCellItem::shanchuAction);

    m_longPressGes = new tide::LongPressGestureRecognizer(
        m_animationVIew, [this](tide::LongPressGestureRecognizer *r) { longPressAction(r); });
    m_longPressGes->setShouldBegin(
        [this](tide::LongPressGestureRecognizer *r) { return gestureRecognizerShouldBegin(r); });
}

AlwaysVisitedCellItem::~AlwaysVisitedCellItem()
{
    releaseLongPressMark();
}

// The cell may be made before the list knows its width and sized later, so
// the parts follow its size.
void AlwaysVisitedCellItem::layoutForSize(const QSizeF &size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    // The panel is inset half a point on every side: an 80 by 110 cell gives a 79 by 109 panel at
    // (0.5, 0.5).
    tide::setFrame(m_animationVIew, QRectF(0.5, 0.5, w - 1, h - 1));
    tide::setFrame(m_TuPianImgView, QRectF((w - 55) / 2, 18, 55, 55));
    tide::setFrame(m_WebName, QRectF((w - 55) / 2, 79, 55, 14));
    // The 13.5-point delete button sits at the top, flush with the panel's right edge: for w 80
    // its x is 65.5, so it ends at 79.
    tide::setFrame(m_shanchuBtn, QRectF(w - 1 - 13.5, 0, 13.5, 13.5));
}

void AlwaysVisitedCellItem::resizeEvent(QResizeEvent *event)
{
    tide::CollectionViewCell::resizeEvent(event);
    layoutForSize(tide::frame(this).size());
}

void AlwaysVisitedCellItem::setMyHistoryWebData(const std::optional<HistoryWebDatas> &site)
{
    m_myHistoryWebData = site;
    // An empty site keeps the previous picture, name and count.
    if (!site)
        return;
    if (!NSStringAddition::isEmpty(site->imageData))
        tide::setImageWithURL(m_TuPianImgView, *site->imageData);
    else
        m_TuPianImgView->setImage(tide::imageNamed(QStringLiteral("historyWebIconDefault.png")));
    m_WebName->setText(NSStringAddition::isEmpty(site->titleData) ? QString() : *site->titleData);
    const QString count = NSStringAddition::isEmpty(site->countData) ? QStringLiteral("0") : *site->countData;
    m_visitedNum->setText(count);
    // The count's width in the 6-point font, measured with no limit on width.
    const qreal t =
        NSStringAddition::getSizeWith(count, QSizeF(std::numeric_limits<float>::max(), 5), 6).width();
    // The eye (9 wide), a 5-point gap and the text form a block t + 14 wide centred on
    // kCountCentre. For t 10 the eye starts at 26.25 and the count at 40.25.
    const qreal eyeX = kCountCentre - (t + 14) / 2;
    tide::setFrame(m_eyesImgView, QRectF(eyeX, 98, 9, 5));
    tide::setFrame(m_visitedNum, QRectF(eyeX + 14, 98, t, 5));
}

bool AlwaysVisitedCellItem::gestureRecognizerShouldBegin(tide::LongPressGestureRecognizer *recognizer)
{
    // Only this cell's own recognizer may begin.
    if (recognizer != m_longPressGes)
        return false;
    LongPressControl &control = LongPressControl::shareInfo();
    // One long press of these cells at a time: while any cell holds the mark, this press is
    // refused.
    if (control.isExistLongPressAction(kLongPressMark))
        return false;
    control.addLongPressAction(kLongPressMark);
    // Set so that only the cell that added the mark removes it.
    m_holdsLongPressMark = true;
    return true;
}

void AlwaysVisitedCellItem::releaseLongPressMark()
{
    // The guard lets this be called more than once: the end of a press, prepareForReuse and the
    // destructor all call it.
    if (!m_holdsLongPressMark)
        return;
    m_holdsLongPressMark = false;
    LongPressControl::shareInfo().removeLongPressAction(kLongPressMark);
}

void AlwaysVisitedCellItem::prepareForReuse()
{
    // The press under way is cancelled and the mark released here. If the cancel also reaches
    // longPressAction, that call finds the flag already cleared.
    m_longPressGes->cancel();
    releaseLongPressMark();
}

void AlwaysVisitedCellItem::longPressAction(tide::LongPressGestureRecognizer *recognizer)
{
    switch (recognizer->state()) {
    case tide::LongPressGestureRecognizer::Began:
        qCDebug(lcWeb).noquote() << QStringLiteral("%1===%2").arg(m_indexPath.section).arg(m_indexPath.item);
        // The finger lifting after a long press does not open the site.
        suppressNextSelection();
        // Only sites with a visit date go into edit mode; for others the press only stops the next
        // selection.
        if (m_myHistoryWebData && !NSStringAddition::isEmpty(m_myHistoryWebData->dateData)) {
            setEditing(true);
            if (m_delegate)
                m_delegate->PanGesttureHappen(recognizer);
        }
        break;
    case tide::LongPressGestureRecognizer::Ended:
    case tide::LongPressGestureRecognizer::Cancelled:
    case tide::LongPressGestureRecognizer::Failed:
        // Each way a press can end frees the register for the next press.
        releaseLongPressMark();
        break;
    default:
        break;
    }
}

void AlwaysVisitedCellItem::shanchuAction()
{
    if (!m_myHistoryWebData)
        return;
    // Edit mode ends before the delegate hears of the tap.
    setEditing(false);
    if (m_delegate)
        m_delegate->shanchuBtnClickDelegate(this);
}

qreal AlwaysVisitedCellItem::rotation() const
{
    return m_effect->angle();
}

void AlwaysVisitedCellItem::stopAnimation()
{
    // m_animation is a QPointer, so an animation that is already gone reads as null and is not
    // cancelled.
    if (m_animation)
        m_animation->cancel();
    m_animation = nullptr;
}

void AlwaysVisitedCellItem::rock(qreal from, qreal to)
{
    // Each 120 ms linear sweep that finishes while edit mode is still on starts the reverse sweep,
    // so the panel swings between −kRockAngle and kRockAngle. A sweep that reports finished as
    // false starts nothing.
    m_animation = tide::Animation::run(
        m_animationVIew, 120, [this, from, to](qreal t) { m_effect->setAngle(from + (to - from) * t); },
        [this, from, to](bool finished) {
            if (finished && m_editing)
                rock(to, from);
        },
        tide::Animation::Linear);
}

void AlwaysVisitedCellItem::setEditing(bool editing)
{
    m_editing = editing;
    m_shanchuBtn->setHidden(!editing);
    stopAnimation();
    if (editing) {
        m_shanchuBtn->raise();
        // The angle jumps to −0.1 rad at once, and the first sweep runs to +0.1.
        m_effect->setAngle(-kRockAngle);
        rock(-kRockAngle, kRockAngle);
    } else {
        // Leaving edit mode eases from the current angle to zero over 250 ms: from 0.05, halfway
        // through it reads 0.025. At zero no animation runs.
        const qreal from = m_effect->angle();
        if (from == 0)
            return;
        m_animation = tide::Animation::run(
            m_animationVIew, 250, [this, from](qreal t) { m_effect->setAngle(from * (1 - t)); }, {},
            tide::Animation::EaseInOut);
    }
}
