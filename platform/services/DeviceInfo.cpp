#include "platform/services/DeviceInfo.h"

#include "platform/LogCategories.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "platform/disk/DiskWriter.h"
#include "platform/disk/FileUtil.h"
#include "platform/disk/Sandbox.h"
#include "tide_version.h"

#include <QDebug>
#include <QHash>
#include <QRegularExpression>
#include <QUuid>
#include <mutex>
#include <sys/utsname.h>

namespace tide {

namespace {
double &inches()
{
    static double value = 4.0;
    return value;
}
} // namespace

QString DeviceInfo::model()
{
    const QString product = QString::fromUtf8(readWholeFile("/sys/class/dmi/id/product_name")).trimmed();
    if (!product.isEmpty())
        return product;
    struct utsname u {};
    if (uname(&u) == 0)
        return QString::fromUtf8(u.machine);
    return QStringLiteral("unknown");
}

QString DeviceInfo::localizedModel()
{
    return QStringLiteral("PC");
}

QString DeviceInfo::systemName()
{
    struct utsname u {};
    if (uname(&u) == 0)
        return QString::fromUtf8(u.sysname);
    return QStringLiteral("Linux");
}

QString DeviceInfo::systemVersion()
{
    return Settings::instance().value("device/systemVersion");
}

double DeviceInfo::systemVersionNumber()
{
    return doubleValue(systemVersion());
}

QSize DeviceInfo::screenSize()
{
    return inches() < 3.75 ? QSize(320, 480) : QSize(320, 568);
}

void DeviceInfo::setScreenInches(double value)
{
    inches() = value;
}

int DeviceInfo::statusBarAllowance()
{
    return systemVersionNumber() >= 7.0 ? 20 : 0;
}

QString DeviceInfo::appVersion()
{
    return QStringLiteral(TIDE_VERSION);
}

QString DeviceInfo::identifierForVendor()
{
    static const QRegularExpression form(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"));
    const QString file = Sandbox::dataDir() + QStringLiteral("/Library/vendor-identifier");
    const QString stored = QString::fromLatin1(readWholeFile(file)).trimmed();
    if (form.match(stored).hasMatch())
        return stored;
    // One made in this run serves it while its file is being written, and
    // for the rest of the run when it could not be (the next start then
    // makes and tries anew), so the run does not change its identity.
    // (Never destroyed: the writer thread may answer as the program ends.)
    static auto *lock = new std::mutex;
    static auto *unwritten = new QHash<QString, QString>;
    {
        const std::lock_guard locked(*lock);
        if (const auto it = unwritten->constFind(file); it != unwritten->cend())
            return *it;
    }
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    {
        const std::lock_guard locked(*lock);
        unwritten->insert(file, made);
    }
    DiskWriter::write(file, made.toLatin1() + '\n', [file](bool written, const QString &error) {
        if (!written) {
            qCWarning(lcDevice).noquote() << "device: the vendor identifier cannot be kept:" << error;
            return;
        }
        const std::lock_guard locked(*lock);
        unwritten->remove(file);
    });
    return made;
}

} // namespace tide
