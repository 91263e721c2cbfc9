// The device-information view: model names by machine identifier, the free
// space text, and the real figures of this machine.
#include "SharePagesFixture.h"

#include "platform/services/DeviceInfo.h"
#include "platform/ui/View.h"
#include "usercentre/MeEquipmentMessage.h"

#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QSysInfo>

TEST(DeviceInfoView, ModelNamesByMachineIdentifier)
{
    // Known identifiers map to model names, and several can share one name (iPad2,2 and iPad2,4).
    // Identifiers not in the table, even a lowercase "iphone6,1", come back unchanged, so the
    // lookup is case-sensitive.
    const std::pair<const char *, const char *> cases[] = {
        {"iPhone1,1", "iPhone 2G"},       {"iPhone3,3", "iPhone 4"},   {"iPhone5,3", "iPhone 5C"},
        {"iPhone6,2", "iPhone 5S"},       {"iPod5,1", "iPod Touch (5 Gen)"}, {"iPad2,2", "iPad 2"},
        {"iPad2,4", "iPad 2"},            {"iPad2,3", "iPad 2 (CDMA)"}, {"iPad3,6", "iPad 4 (GSM+CDMA)"},
        {"i386", "Simulator"},            {"x86_64", "Simulator"},
        // Newer models and other families are shown as they are.
        {"iPhone7,2", "iPhone7,2"},       {"Standard PC (Q35 + ICH9, 2009)", "Standard PC (Q35 + ICH9, 2009)"},
        {"aarch64", "aarch64"},           {"iphone6,1", "iphone6,1"},
    };
    for (const auto &[id, name] : cases)
        EXPECT_EQ(MeEquipmentMessage::platformString(QString::fromLatin1(id)), QString::fromLatin1(name)) << id;
}

TEST(DeviceInfoView, FreeSpaceInGigabytesWithOneDecimal)
{
    // The count is divided by 2^30: 1610612736 is 1.5 × 2^30, giving "1.5G", and one decimal is
    // always shown.
    EXPECT_EQ(MeEquipmentMessage::freeSpaceText(1610612736LL), "1.5G");
    EXPECT_EQ(MeEquipmentMessage::freeSpaceText(0), "0.0G");
    EXPECT_EQ(MeEquipmentMessage::freeSpaceText(500LL * 1024 * 1024 * 1024), "500.0G");
    // A file system that cannot be asked keeps the count at -1.
    EXPECT_EQ(MeEquipmentMessage::freeBytesAt(QStringLiteral("/no/such/place")), -1);
    // The -1 that an unreadable file system yields is a tiny negative number of G, so it prints
    // with its sign as "-0.0G".
    EXPECT_EQ(MeEquipmentMessage::freeSpaceText(-1), "-0.0G");
}

TEST(DeviceInfoView, FiguresOfThisMachine)
{
    // The free blocks of /var agree with what the system reports (free
    // blocks include those kept for the administrator, so never fewer than
    // the available ones).
    const qint64 free = MeEquipmentMessage::freeBytesAt(QStringLiteral("/var"));
    // QStorageInfo supplies the readings that freeBytesAt is compared with.
    QStorageInfo var(QStringLiteral("/var"));
    ASSERT_TRUE(var.isValid());
    EXPECT_GT(free, 0);
    // The 64 MiB slack allows for files written between the two readings.
    EXPECT_GE(free, var.bytesAvailable() - 64 * 1024 * 1024);
    EXPECT_LE(free, var.bytesTotal());
    EXPECT_LE(qAbs(free - var.bytesFree()), 256LL * 1024 * 1024) << "the two readings are moments apart";
    // freeDiskSpaceInBytes returns the formatted text, digits with one decimal and a G, not a byte
    // count.
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\dG$").match(MeEquipmentMessage::freeDiskSpaceInBytes()).hasMatch());

    const QString model = MeEquipmentMessage::platformString();
    EXPECT_FALSE(model.isEmpty());
    // Without an argument, platformString maps this machine's own identifier.
    EXPECT_EQ(model, MeEquipmentMessage::platformString(MeEquipmentMessage::machineIdentifier()));
    EXPECT_NE(model, "Simulator") << "this machine runs the program itself";
    // The device name is the host name.
    EXPECT_EQ(MeEquipmentMessage::deviceName(), QSysInfo::machineHostName());
    EXPECT_FALSE(MeEquipmentMessage::deviceName().isEmpty());
}

TEST(DeviceInfoView, LaysOutIconNameAndModelLine)
{
    tide::test::TempSandbox sandbox;
    MeEquipmentMessage view(QRectF(0, 0, 320, 80));
    const QSizeF icon = view.iconView()->sizeHint();
    ASSERT_GT(icon.width(), 0);
    // The icon is shown at its size hint, 10 points in from the left and centred in the 80-point
    // height.
    EXPECT_EQ(tide::frame(view.iconView()), QRectF(10, (80 - icon.height()) / 2, icon.width(), icon.height()));
    // Both labels start 20 points right of the icon and end 13 points from the right edge: iconW +
    // 20 + (320 − iconW − 33) = 307.
    EXPECT_EQ(tide::frame(view.nameLabel()), QRectF(icon.width() + 20, 13, 320 - icon.width() - 33, 36));
    EXPECT_EQ(tide::frame(view.modelLabel()), QRectF(icon.width() + 20, 44, 320 - icon.width() - 33, 18));
    EXPECT_EQ(view.nameLabel()->text(), QSysInfo::machineHostName());
    // The model line is the model name, a comma, then the free-space text in the one-decimal G
    // form.
    const QRegularExpression line("^(.+), 剩余空间:(\\d+\\.\\dG)$");
    const auto match = line.match(view.modelLabel()->text());
    ASSERT_TRUE(match.hasMatch()) << view.modelLabel()->text().toStdString();
    EXPECT_EQ(match.captured(1), MeEquipmentMessage::platformString());

    // The screenshot is kept under the build tree for viewing; nothing checks it.
    const QString dir = tide::test::binaryDir() + QStringLiteral("/screenshots/usercentre-b");
    QDir().mkpath(dir);
    tide::test::grabWidget(&view).save(dir + QStringLiteral("/device-info-view.png"));
}
