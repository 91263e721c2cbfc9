/*
 * Writes and reads files of one compact JSON object per line. append makes sure the parent folder
 * exists through ensurePrivateDir, opens the file for appending and writes one whole line; readAll
 * splits the file on newlines and keeps the lines that parse as objects.
 */
#include "platform/JsonLines.h"

#include "platform/FileUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace tide {

bool JsonLines::append(const QString &path, const QJsonObject &object)
{
    if (!ensurePrivateDir(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    // Checked before open, which creates a missing file: only a file made here is set to owner
    // read and write, and an existing file keeps its permissions.
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    if (!existed)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    line.append('\n');
    // One write call per line, so a reader never sees half a line from us.
    return file.write(line) == line.size() && file.flush();
}

QList<QJsonObject> JsonLines::readAll(const QString &path)
{
    QList<QJsonObject> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // A file ending in a newline leaves an empty last piece after the split; it and any blank
        // line are skipped.
        if (line.trimmed().isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        if (error.error == QJsonParseError::NoError && doc.isObject())
            out << doc.object();
    }
    return out;
}

} // namespace tide
