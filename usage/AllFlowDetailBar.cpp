/*
 * Builds and fills the three-column usage bar. The constructor lays out three gray titles, three
 * blue "---" value labels, a hidden warning icon left of the middle value, and a frame picture
 * that is raised over everything and ignores touches. refreshData reads today's use from the
 * totals table or the metered bytes, reads the beyond-package amount from the key store and the
 * days left from the record, then writes all three labels. setBeyond is the only method that shows
 * or hides the icon and turns the middle value red. The static helpers hold the arithmetic, so the
 * home tab can use the same figures without a bar.
 */
#include "usage/AllFlowDetailBar.h"

#include "common/NSDateAddtion.h"
#include "common/UIColorColorHex.h"
#include "platform/Text.h"
#include "platform/images/Images.h"
#include "platform/threads/Clock.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/BVTransformUsage.h"
#include "store/KeyStoreKeys.h"

#include <QLabel>
#include <limits>
#include <optional>

namespace {

const QColor kValueColour("#0d8dea");
const QColor kTitleColour("#888888");
// The platform's standard red.
const QColor kRed(255, 0, 0);
const QString kWarningPicture = QStringLiteral("chaoTaoJingShi.png");
const QString kFramePicture = QStringLiteral("alflowdetailbarBG.png");

// One decimal and an "M" suffix, e.g. 12.345 gives "12.3M".
QString megabytes(double mb)
{
    return tide::cformat("%.1fM", mb);
}

} // namespace

QStringList AllFlowDetailBar::pictureNames()
{
    return {kWarningPicture, kFramePicture};
}

AllFlowDetailBar::AllFlowDetailBar(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    tide::setBackgroundColor(this, Qt::white);
    const qreal w = frame.width();
    const qreal h = frame.height();
    // Each column is a third of the width, e.g. 106.67 points on a 320-point bar.
    const qreal third = w / 3;

    const QStringList titles{QStringLiteral("今日已用"), QStringLiteral("套餐外流量"), QStringLiteral("距结算日")};
    for (int i = 0; i < titles.size(); ++i) {
        auto *title = new QLabel(titles[i], this);
        title->setTextFormat(Qt::PlainText);
        tide::setFrame(title, QRectF(i * third, 0, third, 20));
        title->setAlignment(Qt::AlignCenter);
        title->setFont(tide::Fonts::system(13));
        QPalette pal = title->palette();
        pal.setColor(QPalette::WindowText, kTitleColour);
        title->setPalette(pal);
    }

    m_dayLabels = valueLabel(QRectF(0, 20, third, 20), Qt::AlignCenter);
    // The middle value starts 35.5 points into its column, so the 12.5-point icon placed at third
    // + 20 ends at 32.5 and sits just left of the text.
    m_ExpendLabels = valueLabel(QRectF(third + 35.5, 20, third, 20), Qt::AlignLeft | Qt::AlignVCenter);
    m_timeLabels = valueLabel(QRectF(2 * third, 20, third, 20), Qt::AlignCenter);

    m_warningIMGV = new tide::ImageView(tide::imageNamed(kWarningPicture), this);
    // A y of 23.75 centres the 12.5-point icon in the 20-point value row at y 20: 20 + (20 - 12.5)
    // / 2.
    tide::setFrame(m_warningIMGV, QRectF(third + 20, 23.75, 12.5, 12.5));
    m_warningIMGV->hide();

    // The frame over everything; it lets touches through.
    auto *overlay = new tide::ImageView(tide::imageNamed(kFramePicture), this);
    tide::setFrame(overlay, QRectF(0, 0, w, h));
    tide::setUserInteractionEnabled(overlay, false);
    // Raised after every other child is made so the frame stays on top; setBeyond has to raise the
    // icon again to bring it back above the frame.
    overlay->raise();
}

QLabel *AllFlowDetailBar::valueLabel(const QRectF &frame, Qt::Alignment alignment)
{
    auto *label = new QLabel(QStringLiteral("---"), this);
    label->setTextFormat(Qt::PlainText);
    tide::setFrame(label, frame);
    label->setAlignment(alignment);
    label->setFont(tide::Fonts::system(17));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, kValueColour);
    label->setPalette(pal);
    return label;
}

bool AllFlowDetailBar::showsWarning() const
{
    return m_warningIMGV && !m_warningIMGV->isHidden();
}

double AllFlowDetailBar::todayUseMegabytes()
{
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    const auto totals = db.queryAllflowTable();
    // No totals table (nullopt) and an empty one both give 0.
    if (!totals || totals->isEmpty())
        return 0;
    const UserFlowAll &last = totals->last();
    // Only the exact text "-1" falls through to the metered bytes; an absent value is not "-1" and
    // is parsed from an empty string.
    if (last.todayUseData != QStringLiteral("-1"))
        return tide::floatValue(last.todayUseData.value_or(QString()));

    const std::optional<qint64> bytes =
        BVTransformUsage::cellularBytesOfDay(tide::Clock::now().toString(QStringLiteral("yyyy-MM-dd")));
    if (!bytes)
        return 0;
    // 1048576 bytes to the MB, e.g. 52428800 bytes gives 50.0.
    const double mb = double(*bytes) / 1048576.0;
    return mb > 5000.0 || mb < 0 ? 0 : mb;
}

qint32 AllFlowDetailBar::bytesForTody(double megabytes)
{
    const double bytes = megabytes * 1048576.0;
    // The test is written negated so that NaN, which fails every comparison, also enters; NaN is
    // the only value unequal to itself and gives 0, while anything at or above the limit is
    // clamped, e.g. 2048 MB is 2147483648 bytes and becomes 2147483647.
    if (!(bytes < double(std::numeric_limits<qint32>::max())))
        return bytes != bytes ? 0 : std::numeric_limits<qint32>::max();
    if (bytes <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    // In range, the cast truncates toward zero, e.g. 1.5 MB gives 1572864.
    return qint32(bytes);
}

int AllFlowDetailBar::daysLeft(const tide::Text &payEndTime, const QDate &today)
{
    int d = 0;
    if (payEndTime) {
        const QDate end = QDate::fromString(*payEndTime, QStringLiteral("yyyy-MM-dd"));
        if (end.isValid())
            d = int(today.daysTo(end));
    }
    // An end date that is already past, or more than 31 days ahead, falls back to the month's last
    // day; e.g. on the 10th of a 30-day month that end is 20 days away.
    if (d < 0 || d > 31) {
        const QDate monthEnd(today.year(), today.month(), today.daysInMonth());
        d = int(today.daysTo(monthEnd));
    }
    // With one added, an end tomorrow shows 2 and an end today shows 1.
    return d + 1;
}

float AllFlowDetailBar::storedBeyond()
{
    // An absent key is read as empty text.
    return tide::floatValue(BVEncryptionKeyStore::stored(tide::keys::beyondFlownew).value_or(QString()));
}

void AllFlowDetailBar::refreshData(const UserFlowAll &allFlow)
{
    // Each call reads the store again, so refreshing after a new reply picks up the new figures.
    m_dayLabels->setText(megabytes(todayUseMegabytes()));
    setBeyond(storedBeyond());
    m_timeLabels->setText(tide::cformat("%d天", daysLeft(allFlow.payEndTimeData, tide::Clock::today())));
}

void AllFlowDetailBar::setTody(qint32 bytes)
{
    // Same MB conversion as todayUseMegabytes, e.g. 1572864 bytes shows "1.5M".
    m_dayLabels->setText(megabytes(bytes / 1048576.0));
}

void AllFlowDetailBar::setBeyond(float amount)
{
    // Each call first resets the hidden icon and the value colour, so when an amount drops back to
    // 0 the red text and the icon are cleared.
    m_warningIMGV->hide();
    QPalette pal = m_ExpendLabels->palette();
    pal.setColor(QPalette::WindowText, kValueColour);
    if (amount > 0) {
        m_ExpendLabels->setText(megabytes(amount));
        pal.setColor(QPalette::WindowText, kRed);
        m_warningIMGV->show();
        // Needed because the frame overlay was raised over every other child in the constructor;
        // without this the icon would sit under it.
        m_warningIMGV->raise();
    } else {
        // Zero and negative amounts both show a fixed "0.0M" instead of the number.
        m_ExpendLabels->setText(QStringLiteral("0.0M"));
    }
    m_ExpendLabels->setPalette(pal);
}
