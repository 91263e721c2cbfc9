// The user-defaults file as it may be found in the sandbox.
//
// Properties: setting one integer keeps every other entry the file held (its
// integer and its presence), the new integer reads back, and the file written
// is one the reader takes.
#include "fuzz/FuzzSupport.h"

#include "platform/disk/DiskWriter.h"
#include "platform/disk/FileUtil.h"
#include "platform/disk/Sandbox.h"
#include "platform/disk/UserDefaults.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace tide::fuzz {

namespace {

constexpr char kName[] = "userdefaults";

} // namespace

bool userDefaultsHold(const uint8_t *data, size_t size)
{
    static FuzzSandbox sandbox;
    sandbox.enter();
    const QString file = Sandbox::userDefaultsFile();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!writeFileAtomically(file, bytes))
        return finding(kName, QStringLiteral("cannot write the file under test"));

    const QString setKey = QStringLiteral("data_base_version");
    const int setValue = size > 0 ? int(data[0]) - 100 : 3;
    std::map<QString, int> before;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (doc.isObject()) {
        for (const QString &key : doc.object().keys()) {
            if (key != setKey)
                before[key] = UserDefaults::integerForKey(key);
        }
    }

    bool ok = true;
    bool written = false;
    UserDefaults::setInteger(setValue, setKey, [&written](bool done, const QString &) { written = done; });
    DiskWriter::flush();
    if (!written)
        ok = finding(kName, QStringLiteral("an integer could not be set"));
    if (UserDefaults::integerForKey(setKey) != setValue || !UserDefaults::hasKey(setKey))
        ok = finding(kName, QStringLiteral("the integer set does not read back"));
    for (const auto &[key, value] : before) {
        if (!UserDefaults::hasKey(key) || UserDefaults::integerForKey(key) != value) {
            ok = finding(kName, QStringLiteral("setting an integer changed another entry"), key);
            break;
        }
    }
    if (!QJsonDocument::fromJson(readWholeFile(file)).isObject())
        ok = finding(kName, QStringLiteral("the file written is not a JSON object"));
    QFile::remove(file);
    return ok;
}

} // namespace tide::fuzz
