#pragma once
// Append-only logs of one JSON object per line, kept in the data folder
// (analytics, outboxes). Folders are made owner-only, files 0600.
#include <QJsonObject>
#include <QList>
#include <QString>

namespace tide {

class JsonLines
{
public:
    // Appends the object as one compact line. False when nothing was written.
    static bool append(const QString &path, const QJsonObject &object);
    // Every line that holds a JSON object, in file order; lines that do not
    // parse are skipped. Empty when the file is missing.
    static QList<QJsonObject> readAll(const QString &path);
};

} // namespace tide
