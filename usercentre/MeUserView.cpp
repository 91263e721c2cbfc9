/*
 * Builds a white panel of two blocks, each with two titled columns split by a divider image: the
 * balance and the current bill in yuan, then the free messages and voice minutes against their
 * totals. Every position comes from the frame: a column is half the width, and the height is cut
 * into quarter "rows" that set both gaps and label heights. The figures start at "0".
 * setChargePointDatas writes the two money figures from its record. setMeuserOpinData rewrites all
 * four free-count labels from the key store, as the constructor does for the totals.
 */
#include "usercentre/MeUserView.h"

#include "common/UIColorColorHex.h"
#include "platform/Text.h"
#include "platform/images/Images.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

namespace {

enum class Kind { Title, Figure, Unit };

QLabel *addLabel(QWidget *parent, Kind kind, const QRectF &frame, const QString &text)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    QPalette pal = label->palette();
    // Each kind fixes font, alignment and colour, so a right-aligned figure and the left-aligned
    // unit after it read as one value.
    switch (kind) {
    case Kind::Title:
        label->setFont(tide::Fonts::system(16));
        label->setAlignment(Qt::AlignCenter);
        pal.setColor(QPalette::WindowText, Qt::gray);
        break;
    case Kind::Figure:
        label->setFont(tide::Fonts::system(20));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        pal.setColor(QPalette::WindowText, UIColorColorHex::colorWithHexString(QStringLiteral("#258cce")));
        break;
    case Kind::Unit:
        label->setFont(tide::Fonts::system(16));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        pal.setColor(QPalette::WindowText, Qt::gray);
        break;
    }
    label->setPalette(pal);
    label->setText(text);
    tide::setFrame(label, frame);
    tide::addSubview(parent, label);
    return label;
}

void addImage(QWidget *parent, const char *name, const QRectF &frame)
{
    auto *image = new tide::ImageView(tide::imageNamed(QString::fromLatin1(name)));
    tide::setFrame(image, frame);
    tide::addSubview(parent, image);
}

// A title and its small badge picture 45 points in from the title's right end.
void addTitle(QWidget *parent, const QRectF &frame, const QString &text, const char *badge)
{
    addLabel(parent, Kind::Title, frame, text);
    // The badge sits 45 points in from the title's right end and 7 above it: a 158-wide title at x
    // = 0 puts it at x = 113.
    addImage(parent, badge, QRectF(frame.x() + frame.width() - 45, frame.y() - 7, 21, 12));
}

int storedCount(const char *key)
{
    const tide::Text value = BVEncryptionKeyStore::stored(key);
    // A key with no stored text reads as 0, so a total still shows as "/0".
    return value ? tide::intValue(*value) : 0;
}

QString money(const QString &text)
{
    // The text goes through floatValue and is printed with two decimals, so "30" becomes "30.00".
    return tide::cformat("%.2f", double(tide::floatValue(text)));
}

} // namespace

MeUserView::MeUserView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    tide::setBackgroundColor(this, Qt::white);
    const qreal W = frame.width();
    const qreal H = frame.height();
    const qreal half = W / 2;
    // With the 180-point height the account page gives, row = 45, the first titles start at y = 30
    // and are 22.5 high.
    const qreal row = H / 4;

    // Balance and bill.
    qreal y = 2 * row / 3;
    addTitle(this, QRectF(0, y, half - 2, row / 2), QStringLiteral("话费余额"), "realTime.png");
    addImage(this, "fengexian.png", QRectF(half, y, 1, row));
    addTitle(this, QRectF(half + 2, y, half - 2, row / 2), QStringLiteral("当期话费"), "Yesterday.png");
    y += row / 2;
    // The figure fills the first two thirds of its column less 6 points, and the unit takes the
    // last third. With half = 160 the figure is 100.67 wide and 元 starts at 106.67.
    m_pageRemanLabel = addLabel(this, Kind::Figure, QRectF(0, y, 2 * half / 3 - 6, row / 2), QStringLiteral("0"));
    addLabel(this, Kind::Unit, QRectF(2 * half / 3, y + 2, half / 3, row / 2 - 2), QStringLiteral("元"));
    m_pageUseLabe = addLabel(this, Kind::Figure, QRectF(half + 2, y, 2 * half / 3 - 6, row / 2), QStringLiteral("0"));
    addLabel(this, Kind::Unit, QRectF(half + 2 * half / 3, y + 2, half / 3, row / 2 - 2), QStringLiteral("元"));

    // Free messages and minutes.
    y += row / 2 + 2 * row / 3;
    addTitle(this, QRectF(0, y, half - 2, row / 2), QStringLiteral("免费短信"), "Yesterday.png");
    addImage(this, "fengexian.png", QRectF(half, y, 1, row));
    addTitle(this, QRectF(half + 2, y, half - 2, row / 2), QStringLiteral("免费语音"), "Yesterday.png");
    y += row / 2;
    // Here each column halves: the used count on the left, "/total" with its unit on the right, so
    // with half = 160 the count is 80 wide.
    m_noteUseLabel = addLabel(this, Kind::Figure, QRectF(0, y, half / 2, row / 2), QStringLiteral("0"));
    m_noteAllLabel = addLabel(this, Kind::Unit, QRectF(half / 2, y + 2, half / 2 - 1, row / 2 - 2),
                              tide::cformat("/%d", storedCount(tide::keys::mianFeiDuanXinZongTiaoShu)) +
                                  QStringLiteral("条"));
    m_timeUseLabel = addLabel(this, Kind::Figure, QRectF(half + 2, y, half / 2 - 2, row / 2), QStringLiteral("0"));
    m_timeAllLabel = addLabel(this, Kind::Unit, QRectF(half + half / 2, y + 2, half / 2 - 2, row / 2 - 2),
                              tide::cformat("/%d", storedCount(tide::keys::mianFeiYuYinZongShiJian)) +
                                  QStringLiteral("分钟"));
}

void MeUserView::setChargePointDatas(const ChargePortDatas &data)
{
    // The whole record is kept for chargePointDatas(), but only its two money fields are shown.
    m_chargePointDatas = data;
    m_pageRemanLabel->setText(money(data.chargeAmount));
    m_pageUseLabe->setText(money(data.chargeUsedamount));
}

void MeUserView::setMeuserOpinData(const MeUserOpinData &)
{
    // Totals are read again too, so a total stored after the panel was built replaces the one
    // shown at construction.
    m_timeUseLabel->setText(tide::cformat("%d", storedCount(tide::keys::mianFeiYuYinYiYong)));
    m_timeAllLabel->setText(tide::cformat("/%d", storedCount(tide::keys::mianFeiYuYinZongShiJian)) +
                            QStringLiteral("分钟"));
    m_noteUseLabel->setText(tide::cformat("%d", storedCount(tide::keys::mianFeiDuanXinYiYing)));
    m_noteAllLabel->setText(tide::cformat("/%d", storedCount(tide::keys::mianFeiDuanXinZongTiaoShu)) +
                            QStringLiteral("条"));
}
