// The settings file (INI) as a user may write it.
//
// Properties:
// - a file the program refuses leaves every setting at its built-in default;
// - loading the same file again gives the same settings;
// - every derived value can be made from whatever the file holds, and the
//   cipher's vector is always 16 bytes;
// - going back to the defaults forgets the file.
#include "fuzz/FuzzSupport.h"

#include "platform/Settings.h"
#include "platform/disk/FileUtil.h"

#include <QSettings>

namespace tide::fuzz {

namespace {

constexpr char kName[] = "settings";

// Every setting the file names and every built-in one, with its value now.
std::map<QString, QString> snapshot(const QString &file)
{
    std::map<QString, QString> values;
    for (const auto &[key, value] : Settings::defaults())
        values[key] = Settings::instance().value(key);
    for (const QString &key : QSettings(file, QSettings::IniFormat).allKeys())
        values[key] = Settings::instance().value(key);
    return values;
}

bool derivedValuesHold()
{
    const Settings &s = Settings::instance();
    (void)s.portalUrl().toString();
    (void)s.serviceNamespace();
    (void)s.loginKeyPrefix();
    (void)s.pushTokenUrl().toString();
    (void)s.storeLookupUrl().toString();
    (void)s.storePageUrl().toString();
    (void)s.payPageUrl().toString();
    (void)s.inviteAlphabet();
    (void)s.specialTopDomains();
    (void)s.intValue(QStringLiteral("portal/port"));
    if (s.aesIv().size() != 16)
        return finding(kName, QStringLiteral("the cipher's vector is not 16 bytes"), QString::number(s.aesIv().size()));
    return true;
}

} // namespace

bool settingsHold(const uint8_t *data, size_t size)
{
    static FuzzSandbox sandbox;
    sandbox.enter();
    const QString file = sandbox.root() + QStringLiteral("/tide.conf");
    if (!writeFileAtomically(file, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        return finding(kName, QStringLiteral("cannot write the file under test"));

    Settings &settings = Settings::instance();
    settings.reset();
    bool ok = true;
    if (!settings.load(file)) {
        for (const auto &[key, value] : Settings::defaults()) {
            if (settings.value(key) != value) {
                ok = finding(kName, QStringLiteral("a refused file changed a setting"), key);
                break;
            }
        }
    }
    ok = derivedValuesHold() && ok;
    const auto first = snapshot(file);
    settings.reset();
    settings.load(file);
    if (snapshot(file) != first)
        ok = finding(kName, QStringLiteral("the same file loaded twice gives other settings"));

    settings.reset();
    for (const auto &[key, value] : Settings::defaults()) {
        if (settings.value(key) != value) {
            ok = finding(kName, QStringLiteral("back to the defaults, a setting keeps the file's value"), key);
            break;
        }
    }
    return ok;
}

} // namespace tide::fuzz
