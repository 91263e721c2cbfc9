/*
 * Builds a white device card with an icon, the host name, and a line of model name plus free
 * space, all filled once in the constructor. The model text comes from machineIdentifier, which
 * tries three sources in turn: the DMI product name, the device-tree model, and the processor
 * model from /proc/cpuinfo with the uname architecture. If none gives a name, it falls back to
 * "Linux " plus the architecture or DeviceInfo's model. platformString maps that identifier
 * through kModels, or returns it unchanged. The free space is found with statfs on /var and shown
 * as gigabytes with one decimal.
 */
#include "usercentre/MeEquipmentMessage.h"

#include "platform/Text.h"
#include "platform/disk/FileUtil.h"
#include "platform/images/Images.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <QLabel>
#include <QRegularExpression>
#include <QSysInfo>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <utility>

namespace {

// The phone models by machine identifier, compared as whole texts in order.
const std::pair<const char *, const char *> kModels[] = {
    {"iPhone1,1", "iPhone 2G"},
    {"iPhone1,2", "iPhone 3G"},
    {"iPhone2,1", "iPhone 3GS"},
    {"iPhone3,1", "iPhone 4"},
    {"iPhone3,2", "iPhone 4"},
    {"iPhone3,3", "iPhone 4"},
    {"iPhone4,1", "iPhone 4S"},
    {"iPhone5,1", "iPhone 5"},
    {"iPhone5,2", "iPhone 5"},
    {"iPhone5,3", "iPhone 5C"},
    {"iPhone6,1", "iPhone 5S"},
    {"iPhone6,2", "iPhone 5S"},
    {"iPod1,1", "iPod Touch (1 Gen)"},
    {"iPod2,1", "iPod Touch (2 Gen)"},
    {"iPod3,1", "iPod Touch (3 Gen)"},
    {"iPod4,1", "iPod Touch (4 Gen)"},
    {"iPod5,1", "iPod Touch (5 Gen)"},
    {"iPad1,1", "iPad"},
    {"iPad1,2", "iPad 3G"},
    {"iPad2,1", "iPad 2 (WiFi)"},
    {"iPad2,2", "iPad 2"},
    {"iPad2,3", "iPad 2 (CDMA)"},
    {"iPad2,4", "iPad 2"},
    {"iPad2,5", "iPad Mini (WiFi)"},
    {"iPad2,6", "iPad Mini"},
    {"iPad2,7", "iPad Mini (GSM+CDMA)"},
    {"iPad3,1", "iPad 3 (WiFi)"},
    {"iPad3,2", "iPad 3 (GSM+CDMA)"},
    {"iPad3,3", "iPad 3"},
    {"iPad3,4", "iPad 4 (WiFi)"},
    {"iPad3,5", "iPad 4"},
    {"iPad3,6", "iPad 4 (GSM+CDMA)"},
    {"i386", "Simulator"},
    {"x86_64", "Simulator"},
};

} // namespace

MeEquipmentMessage::MeEquipmentMessage(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    tide::setBackgroundColor(this, Qt::white);
    const qreal w = frame.width();
    const qreal h = frame.height();

    auto *icon = new tide::ImageView(tide::imageNamed(QStringLiteral("yingjianjiance2.png")), this);
    const QSizeF is = icon->sizeHint();
    // The icon sits 10 points from the left and is centred vertically: with h = 80 and a 50-point
    // icon, y = (80 - 50) / 2 = 15.
    tide::setFrame(icon, QRectF(10, (h - is.height()) / 2, is.width(), is.height()));
    m_icon = icon;

    m_name = new QLabel(this);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(tide::Fonts::system(20));
    m_name->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    // Both labels start 10 points right of the icon, at x = icon width + 20, and end 13 points
    // before the right edge. With h = 80 the name takes y 13 to 49, that is (80 - 20) * 3 / 5 = 36
    // high.
    tide::setFrame(m_name, QRectF(is.width() + 20, 13, w - is.width() - 33, (h - 20) * 3 / 5));
    m_name->setText(deviceName());

    m_model = new QLabel(this);
    m_model->setTextFormat(Qt::PlainText);
    m_model->setFont(tide::Fonts::system(13));
    m_model->setStyleSheet(QStringLiteral("color: gray; background: transparent;"));
    // The model line starts at 20 + 60 * 2 / 5 = 44 and is 24 - 6 = 18 high for h = 80.
    tide::setFrame(m_model, QRectF(is.width() + 20, 20 + (h - 20) * 2 / 5, w - is.width() - 33, (h - 20) * 2 / 5 - 6));
    // If statfs fails, freeBytesAt gives -1, which formats as "-0.0G".
    m_model->setText(QStringLiteral("%1, 剩余空间:%2").arg(platformString(), freeDiskSpaceInBytes()));
}

QString MeEquipmentMessage::deviceName()
{
    return QSysInfo::machineHostName();
}

QString MeEquipmentMessage::machineIdentifier()
{
    // An empty or whitespace-only product name falls through to the next source.
    const QString product = QString::fromUtf8(tide::readWholeFile(QStringLiteral("/sys/class/dmi/id/product_name"))).trimmed();
    if (!product.isEmpty())
        return product;
    // Device-tree boards end their model with a NUL.
    QString board = QString::fromUtf8(tide::readWholeFile(QStringLiteral("/sys/firmware/devicetree/base/model")));
    // Every NUL character is removed, not just the trailing one, before the text is trimmed and
    // tested.
    board.remove(QChar(0));
    if (!board.trimmed().isEmpty())
        return board.trimmed();
    struct utsname u {};
    // The architecture stays empty when uname fails, which also changes both fallbacks below.
    const QString arch = uname(&u) == 0 ? QString::fromUtf8(u.machine) : QString();
    // A bare architecture would read as a phone simulator's identifier; the
    // processor's model name tells this machine apart.
    const QString cpuinfo = QString::fromUtf8(tide::readWholeFile(QStringLiteral("/proc/cpuinfo")));
    // The static expression is compiled once. MultilineOption makes ^ and $ match on each line,
    // and the first line matching any of the three keys wins. For example, "model name : Foo CPU"
    // with machine x86_64 gives "Foo CPU (x86_64)".
    static const QRegularExpression cpuModel(QStringLiteral("^(?:model name|Model|Hardware)\\s*:\\s*(.+)$"),
                                             QRegularExpression::MultilineOption);
    const QString cpu = cpuModel.match(cpuinfo).captured(1).trimmed();
    if (!cpu.isEmpty())
        return arch.isEmpty() ? cpu : cpu + QStringLiteral(" (") + arch + QLatin1Char(')');
    // This is the last resort, e.g. "Linux aarch64", or DeviceInfo's model when uname gave
    // nothing.
    return QStringLiteral("Linux ") + (arch.isEmpty() ? tide::DeviceInfo::model() : arch);
}

QString MeEquipmentMessage::platformString()
{
    return platformString(machineIdentifier());
}

QString MeEquipmentMessage::platformString(const QString &machine)
{
    // Entries are compared as whole, case-sensitive texts, and the first equal entry is used.
    for (const auto &[id, name] : kModels)
        if (machine == QLatin1String(id))
            return QString::fromLatin1(name);
    // An identifier with no entry, such as "Foo CPU (x86_64)", is shown as it is.
    return machine;
}

qint64 MeEquipmentMessage::freeBytesAt(const QString &path)
{
    struct statfs fs {};
    if (statfs(path.toLocal8Bit().constData(), &fs) != 0)
        return -1;
    // Linux counts the blocks in fragment-size units.
    const qint64 unit = fs.f_frsize > 0 ? qint64(fs.f_frsize) : qint64(fs.f_bsize);
    // f_bfree counts all free blocks, including any the file system reserves. For example,
    // 4096-byte units times 262144 free blocks is 1073741824 bytes.
    return unit * qint64(fs.f_bfree);
}

QString MeEquipmentMessage::freeSpaceText(qint64 bytes)
{
    // The division uses binary gigabytes: 1610612736 bytes gives "1.5G".
    return tide::cformat("%.1fG", double(bytes) / 1024.0 / 1024.0 / 1024.0);
}

QString MeEquipmentMessage::freeDiskSpaceInBytes()
{
    return freeSpaceText(freeBytesAt(QStringLiteral("/var")));
}
