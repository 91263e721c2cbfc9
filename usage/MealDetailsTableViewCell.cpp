/*
 * Builds and fills one row of the package details table. The constructor creates the fixed widgets
 * once through showCells: the separator, the name, the type badge, a grey track, the coloured used
 * bar, the amounts label over them and the arrow. setMealDetailPotems then fills them from a
 * record. It recreates the period and remark labels, picks the bar's colour and width, adds the
 * stamp for items out of force, and places the labels and arrow according to whether the row is
 * open. The period and remark labels are held by QPointer and are unparented while the row is
 * closed, so the destructor deletes them itself; prepareForRecord clears the last record's stamp
 * and labels before the cell is reused.
 */
#include "usage/MealDetailsTableViewCell.h"

#include "common/NSStringAddition.h"
#include "common/UIColorColorHex.h"
#include "platform/images/Images.h"
#include "platform/threads/Clock.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

#include <QDateTime>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

namespace {

// Left inset and top offset of the cell's widgets, and the width that both the cell and its
// content view start with before any resize.
constexpr qreal kX0 = 15;
constexpr qreal kY0 = 5;
constexpr qreal kCellWidth = 320;

// Parses a Latin-1 hex colour text such as "#121212" through the shared colour helper.
QColor hex(const char *text)
{
    return UIColorColorHex::colorWithHexString(QString::fromLatin1(text));
}

// Sets up a plain-text label with its frame, system font size, text colour, alignment and a
// translucent background. A label passed in (the badge) is set up in place; otherwise a new
// unparented label is made, which the caller must add to a view.
QLabel *makeLabel(const QRectF &frame, qreal points, const QColor &color, Qt::Alignment alignment,
                  QLabel *label = nullptr)
{
    if (!label)
        label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    tide::setFrame(label, frame);
    label->setFont(tide::Fonts::system(points));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAlignment(alignment);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

// The type badge: a white character on a small rounded square of the
// item's colour (its background colour; clear until the item is shown).
class BadgeLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    // The square is painted only when the background colour has some alpha, so the transparent
    // colour set in showCells leaves just the character. QLabel paints its text afterwards, so the
    // character sits on top of the square.
    void paintEvent(QPaintEvent *event) override
    {
        const QColor fill = palette().color(backgroundRole());
        if (fill.alpha() > 0) {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(QRectF(rect()), 2, 2);
        }
        QLabel::paintEvent(event);
    }
};

// Puts the colour in the palette role that BadgeLabel::paintEvent reads back, and schedules a
// repaint.
void setBadgeColour(QLabel *badge, const QColor &colour)
{
    QPalette palette = badge->palette();
    palette.setColor(badge->backgroundRole(), colour);
    badge->setPalette(palette);
    badge->update();
}

// The end of the item's validity; invalid when the text is no time.
QDateTime endTime(const tide::Text &text)
{
    // Only the exact form yyyy-MM-dd HH:mm:ss parses. An absent text becomes empty, fails to parse
    // and gives an invalid time. The parsed wall-clock date and time are then read as local time
    // by the clock helper.
    const QDateTime parsed = QDateTime::fromString(text.value_or(QString()), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!parsed.isValid())
        return QDateTime();
    return tide::Clock::fromLocal(parsed.date(), parsed.time());
}

} // namespace

// Gives the cell a reuse identifier, a 320×44 starting frame and a white content view that
// resizeEvent keeps covering the cell. The widgets are then built once by showCells.
MealDetailsTableViewCell::MealDetailsTableViewCell(const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent)
{
    tide::TableView::setReuseIdentifier(this, reuseIdentifier);
    tide::setFrame(this, QRectF(0, 0, kCellWidth, 44));
    m_contentView = new QWidget(this);
    tide::setFrame(m_contentView, QRectF(0, 0, kCellWidth, 44));
    tide::setBackgroundColor(m_contentView, Qt::white);
    showCells();
}

// Widgets still parented to the cell are deleted by Qt. Only a label that is currently loose needs
// deleting here, and QPointer makes an already deleted one read as null.
MealDetailsTableViewCell::~MealDetailsTableViewCell()
{
    // The period and remark of a closed row lie outside the cell.
    for (QLabel *loose : {m_timeLabel.data(), m_remarkLabel.data()})
        if (loose && !loose->parentWidget())
            delete loose;
}

// Only the content view follows the cell's size. The widgets inside keep the frames computed from
// the content view's width at construction.
void MealDetailsTableViewCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_contentView->setGeometry(rect());
}

// Compares the code with each index written as a decimal, so "0" to "11" pick the entry at that
// index (for example "7" gives the eighth), while "07", " 7" or an absent code give no badge.
tide::Text MealDetailsTableViewCell::getStrWithmealDetailPotems(const UseflowUsageCellDatas &record)
{
    static const QStringList badges = {
        QStringLiteral("赠"), QStringLiteral("主"), QStringLiteral("包"), QStringLiteral("油"),
        QStringLiteral("闲"), QStringLiteral("家"), QStringLiteral("季"), QStringLiteral("标"),
        QStringLiteral("心"), QStringLiteral("定"), QStringLiteral("漫"), QStringLiteral("际"),
    };
    const QString code = record.typeData.value_or(QString());
    for (int i = 0; i < badges.size(); ++i)
        if (code == QString::number(i))
            return badges[i];
    return std::nullopt;
}

// For example, total 500 and used 125 give 0.25, used 600 of 500 gives 1.2, and total 0 with used
// 3 gives 1.
float MealDetailsTableViewCell::usageRatio(const UseflowUsageCellDatas &record)
{
    const float total = tide::floatValue(record.allUseData.value_or(QString()));
    const float used = tide::floatValue(record.hasUseData.value_or(QString()));
    if (total > 0)
        return used / total;
    return used > 0 ? 1.0f : 0.0f;
}

// Only an enable text of exactly "0" disables the item; any other value counts as enabled. The end
// comparison is inclusive, so an item ending exactly now is still in force.
bool MealDetailsTableViewCell::isInForce(const UserFlowUsageDatas &record)
{
    if (record.enableData == QStringLiteral("0"))
        return false;
    const QDateTime end = endTime(record.endTimeData);
    return !end.isValid() || end >= tide::Clock::now();
}

void MealDetailsTableViewCell::showCells()
{
    // cw is the content view's width at this moment, 320 when called from the constructor. That
    // makes the name label 320 − 30 − 22 = 268 points wide and the track 290.
    const qreal cw = tide::bounds(m_contentView).width();

    m_xianImgView = new tide::ImageView(tide::imageNamed(QStringLiteral("miaobian.png")));
    // The separator takes the cell's current size (320×44 at construction) and is not moved by
    // later resizes.
    tide::setFrame(m_xianImgView, QRectF(0, height() - 1, width(), 1));
    tide::addSubview(this, m_xianImgView);

    // The name sits right of the 16-point badge with a 6-point gap, at x = 15 + 16 + 6 = 37.
    m_mealTitleLabel = makeLabel(QRectF(kX0 + 16 + 6, kY0, cw - 2 * kX0 - 16 - 6, 30), 16, hex("#121212"),
                                 Qt::AlignLeft | Qt::AlignVCenter);
    tide::addSubview(m_contentView, m_mealTitleLabel);

    // The badge is 16×16 at (15, 12). It starts transparent, so no square shows until
    // setMealDetailPotems picks its colour.
    m_TitleSublabel = makeLabel(QRectF(kX0, kY0 + 7, 16, 16), 13, Qt::white, Qt::AlignCenter, new BadgeLabel);
    setBadgeColour(m_TitleSublabel, QColor(Qt::transparent));
    tide::addSubview(m_contentView, m_TitleSublabel);

    // The track, the used bar (width 0 for now) and the amounts label share the frame origin (15,
    // 35). They are added in this order so each paints over the one before.
    m_track = new QWidget;
    tide::setFrame(m_track, QRectF(kX0, kY0 + 30, cw - 2 * kX0, 20));
    tide::setBackgroundColor(m_track, hex("#e0e0e0"));
    tide::addSubview(m_contentView, m_track);

    m_mealHasUseView = new QWidget;
    tide::setFrame(m_mealHasUseView, QRectF(kX0, kY0 + 30, 0, 20));
    tide::setBackgroundColor(m_mealHasUseView, hex("#4aa2f2"));
    tide::addSubview(m_contentView, m_mealHasUseView);

    m_labelP = makeLabel(QRectF(kX0, kY0 + 30, cw - 2 * kX0, 20), 13, Qt::white, Qt::AlignCenter);
    // Text shown until a record is set.
    m_labelP->setText(QStringLiteral("0M/OM"));
    tide::addSubview(m_contentView, m_labelP);

    m_arrowBtn = new tide::Button;
    m_arrowBtn->setBackgroundImage(tide::imageNamed(QStringLiteral("arrowDown.png")), tide::Button::Normal);
    m_arrowBtn->setBackgroundImage(tide::imageNamed(QStringLiteral("arrowDown.png")), tide::Button::Highlighted);
    m_arrowBtn->setAccessibleName(QStringLiteral("展开"));
    // A 10×6 arrow centred on x = 160 and y = 67; setMealDetailPotems moves it for each record.
    tide::setFrame(m_arrowBtn, QRectF(160 - 5, 67 - 3, 10, 6));
    tide::addSubview(m_contentView, m_arrowBtn);

    // 5 + 30 + 20 + 12 + 2 + 10 = 79, the same as UseflowUsageCellDatas::kClosedHeight. The arrow
    // and open layout are measured from it.
    m_currentheight = float(kY0 + 30 + 20 + 12 + 2 + 10);
}

// Unparents each content-view child tagged as the period or remark label without deleting it. The
// QPointers keep track of them, and the destructor deletes them if they are still loose.
void MealDetailsTableViewCell::removeTaggedParts()
{
    for (QWidget *part : tide::subviews(m_contentView)) {
        const int tag = tide::tag(part);
        if (tag == kTimeLabelTag || tag == kRemarkLabelTag)
            part->setParent(nullptr);
    }
}

// Deleting through the QPointer clears it, and deleting null does nothing, so a cell without a
// stamp is handled. The labels are unparented and emptied here; setMealDetailPotems replaces them
// anyway.
void MealDetailsTableViewCell::prepareForRecord()
{
    delete m_invalid.data();
    removeTaggedParts();
    if (m_timeLabel)
        m_timeLabel->clear();
    if (m_remarkLabel)
        m_remarkLabel->clear();
}

// A null record leaves the cell showing what it had. Otherwise the cell keeps shared ownership of
// the record.
void MealDetailsTableViewCell::setMealDetailPotems(const std::shared_ptr<UseflowUsageCellDatas> &record)
{
    if (!record)
        return;
    m_mealDetailPotems = record;
    const UseflowUsageCellDatas &r = *record;
    // An unknown type code leaves the badge text empty.
    m_TitleSublabel->setText(getStrWithmealDetailPotems(r).value_or(QString()));

    // The validity period, shown when the row is open.
    delete m_timeLabel.data();
    // A fresh unparented label replaces the old one each time. It joins the content view only when
    // the row is open.
    m_timeLabel = makeLabel(QRectF(15, 65, 290, 15), 12, hex("#9d9d9d"), Qt::AlignLeft | Qt::AlignVCenter);
    tide::setTag(m_timeLabel, kTimeLabelTag);
    // Starts at 15 + 5 = 20, the period label's height plus a gap. A remark adds its own height
    // plus 5.
    m_subViewHeight = float(tide::frame(m_timeLabel).height() + 5);
    m_timeLabel->setText(QStringLiteral("有效期：%1-%2")
                             .arg(tide::formatObject(r.beginTimeData), tide::formatObject(r.endTimeData)));

    // The remark under it, as high as its text needs. The row opens by the
    // height of its lines in fractional points; the label, whose frame is in
    // whole points, takes what its own lines need when that is more, as the
    // row has room below it.
    if (!NSStringAddition::isEmpty(r.remarkData)) {
        const float rh = UseflowUsageCellDatas::remarkHeight(r.remarkData);
        delete m_remarkLabel.data();
        m_remarkLabel = makeLabel(QRectF(15, 85, 290, rh), 14, Qt::black, Qt::AlignLeft | Qt::AlignTop);
        m_remarkLabel->setWordWrap(true);
        m_remarkLabel->setText(*r.remarkData);
        // heightForWidth is in whole points. For example, rh 33.6 with needed 34 grows the frame
        // to 34, while the row still adds only 33.6 + 5 = 38.6.
        const int needed = m_remarkLabel->heightForWidth(290);
        if (needed > tide::frame(m_remarkLabel).height())
            tide::setFrame(m_remarkLabel, QRectF(15, 85, 290, needed));
        tide::setTag(m_remarkLabel, kRemarkLabelTag);
        m_subViewHeight += rh + 5;
    } else if (m_remarkLabel) {
        m_remarkLabel->setParent(nullptr);
        m_remarkLabel->clear();
    }

    // The bar: red for the standard tariff and for items used up, grey with
    // the stamp for items no longer in force, blue otherwise.
    const float ratio = usageRatio(r);
    // The content view's width less the two 15-point insets, 290 at width 320. The bar is placed
    // at (15, 35), the same as the track.
    const qreal track = tide::bounds(m_contentView).width() - 30;
    QColor colour;
    qreal barWidth = track;
    bool stamp = false;
    // Type "7" is checked first, so it is red at full width and unstamped even when out of force
    // or barely used.
    if (r.typeData == QStringLiteral("7")) {
        colour = hex("#eb3a3a");
    } else if (!isInForce(r)) {
        colour = hex("#b7b7b7");
        // An item used beyond its total fills the track, no further.
        barWidth = track * std::clamp(ratio, 0.0f, 1.0f);
        stamp = true;
    } else if (ratio < 1) {
        colour = hex("#0d8dea");
        barWidth = track * std::max(ratio, 0.0f);
    } else {
        // In force with ratio 1 or more: red at full width.
        colour = hex("#eb3a3a");
    }
    // The badge takes the bar's colour, replacing its transparent start.
    setBadgeColour(m_TitleSublabel, colour);
    tide::setBackgroundColor(m_mealHasUseView, colour);
    tide::setFrame(m_mealHasUseView, QRectF(15, 35, barWidth, 20));
    if (stamp) {
        // A stamp from an earlier record is deleted before the new one. The stamp is a child of
        // the cell itself, 86×48, placed 20 points from the right edge. prepareForRecord removes
        // it when the next record needs none.
        delete m_invalid.data();
        m_invalid = new tide::ImageView(tide::imageNamed(QStringLiteral("livalid.png")));
        tide::setFrame(m_invalid, QRectF(width() - 86 - 20, 19, 86, 48));
        tide::addSubview(this, m_invalid);
    }

    m_mealTitleLabel->setText(r.nameData.value_or(QString()));
    const float total = tide::floatValue(r.allUseData.value_or(QString()));
    const float used = tide::floatValue(r.hasUseData.value_or(QString()));
    // One decimal each; used 125 and total 500 show as "125.0M/500.0M".
    m_labelP->setText(tide::cformat("%.1fM/%.1fM", double(used), double(total)));

    const QString arrow = r.isopen() ? QStringLiteral("arrowUp.png") : QStringLiteral("arrowDown.png");
    m_arrowBtn->setBackgroundImage(tide::imageNamed(arrow), tide::Button::Normal);
    m_arrowBtn->setBackgroundImage(tide::imageNamed(arrow), tide::Button::Highlighted);
    // Closed: arrowY = 79 − 14 = 65, so the 6-point arrow spans 62 to 68. Open without a remark:
    // 79 + 20 − 14 = 85.
    qreal arrowY = m_currentheight - 12 - 2;
    if (r.isopen()) {
        // The period and remark join the content view only when the row is open; a closed row
        // unparents both.
        tide::addSubview(m_contentView, m_timeLabel);
        if (m_remarkLabel && !NSStringAddition::isEmpty(r.remarkData))
            tide::addSubview(m_contentView, m_remarkLabel);
        arrowY = m_currentheight + m_subViewHeight - 14;
    } else {
        removeTaggedParts();
    }
    tide::setFrame(m_arrowBtn, QRectF(160 - 5, arrowY - 3, 10, 6));
    // Raising keeps the stamp above its sibling content view, which was created before it.
    if (m_invalid)
        m_invalid->raise();
}
