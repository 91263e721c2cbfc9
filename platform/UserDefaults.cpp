#include "platform/UserDefaults.h"

#include "platform/FileUtil.h"
#include "platform/Sandbox.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

namespace tide {

namespace {

QJsonObject readAll()
{
    const QJsonDocument doc = QJsonDocument::fromJson(readWholeFile(Sandbox::userDefaultsFile()));
    return doc.isObject() ? doc.object() : QJsonObject();
}

} // namespace

int UserDefaults::integerForKey(const QString &key)
{
    return readAll().value(key).toInt(0);
}

bool UserDefaults::hasKey(const QString &key)
{
    return readAll().contains(key);
}

bool UserDefaults::setInteger(int value, const QString &key)
{
    QJsonObject all = readAll();
    all.insert(key, value);
    QString error;
    if (writeFileAtomically(Sandbox::userDefaultsFile(), QJsonDocument(all).toJson(), &error))
        return true;
    qWarning().noquote() << "user defaults: not written, the file keeps its earlier values:" << error;
    return false;
}

} // namespace tide
