// The key store's list "demo.plist" as it may be found on disk, in any of the
// three formats the reader takes (XML, binary, the older text format).
//
// Properties:
// - whatever list the reader accepts, the writer's XML of it reads back as
//   the same value, and writing that again gives the same bytes;
// - with those bytes as the key store's file, storing one more entry keeps
//   the text of every entry the store could read before, and the new entry
//   reads back.
#include "fuzz/FuzzSupport.h"

#include "platform/disk/DiskWriter.h"
#include "platform/disk/FileUtil.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/PropertyList.h"

#include <QFile>
#include <QVariantMap>

namespace tide::fuzz {

namespace {

constexpr char kName[] = "keystore";

const char *formatName(PropertyList::Format format)
{
    switch (format) {
    case PropertyList::Format::Xml:
        return "XML";
    case PropertyList::Format::Binary:
        return "binary";
    case PropertyList::Format::OpenStep:
        break;
    }
    return "text";
}

bool listRoundTrips(const QByteArray &bytes)
{
    PropertyList::Format format = PropertyList::Format::Xml;
    const auto root = PropertyList::parse(bytes, &format);
    if (!root)
        return true;
    const QByteArray xml = PropertyList::toXml(*root);
    const auto again = PropertyList::parse(xml);
    if (!again)
        return finding(kName, QStringLiteral("the writer's XML of an accepted %1 list is refused by the reader")
                                  .arg(QLatin1String(formatName(format))),
                       describe(*root));
    QString where;
    if (!sameValue(*root, *again, &where)) {
        return finding(kName, QStringLiteral("a %1 list reads back otherwise from the writer's XML")
                                  .arg(QLatin1String(formatName(format))),
                       where);
    }
    if (PropertyList::toXml(*again) != xml)
        return finding(kName, QStringLiteral("writing the read-back list gives other bytes"));
    return true;
}

QString describeText(const Text &text)
{
    return text ? describe(*text) : QStringLiteral("absent");
}

bool storeKeepsEntries(const QByteArray &bytes)
{
    static FuzzSandbox sandbox;
    sandbox.enter();
    const QString path = BVEncryptionKeyStore::plistPath();
    if (!writeFileAtomically(path, bytes))
        return finding(kName, QStringLiteral("cannot write the list under test"));

    const QString probeKey = QStringLiteral("fuzzProbe");
    const QString probeValue = QStringLiteral("探针 value");
    std::map<QString, Text> before;
    if (const auto root = PropertyList::parse(bytes); root && root->typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = root->toMap();
        // Every look-up reads the whole list: a few dozen entries tell.
        int looked = 0;
        for (auto it = map.cbegin(); it != map.cend() && looked++ < 32; ++it) {
            if (it.key() != probeKey)
                before[it.key()] = BVEncryptionKeyStore::encrytionKeyStoreFindWith(it.key());
        }
    }
    BVEncryptionKeyStore::storeKeyForeEncryption(probeValue, probeKey);
    // What follows reads the list as written.
    DiskWriter::flush();
    bool ok = true;
    if (BVEncryptionKeyStore::encrytionKeyStoreFindWith(probeKey) != Text(probeValue))
        ok = finding(kName, QStringLiteral("a stored entry does not read back"));
    for (const auto &[key, text] : before) {
        const Text after = BVEncryptionKeyStore::encrytionKeyStoreFindWith(key);
        if (after != text) {
            ok = finding(kName, QStringLiteral("storing another entry changed an entry"),
                         QStringLiteral("\"%1\" from %2 to %3").arg(key, describeText(text), describeText(after)));
            break;
        }
    }
    QFile::remove(path);
    return ok;
}

} // namespace

bool keyStoreHolds(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool list = listRoundTrips(bytes);
    return storeKeepsEntries(bytes) && list;
}

} // namespace tide::fuzz
