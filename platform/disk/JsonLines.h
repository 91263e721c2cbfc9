#pragma once
// Append-only logs of one JSON object per line, kept in the data folder
// (analytics, outboxes). Folders are made owner-only, files 0600.
//
// Lines are appended by the writer thread (platform/disk/DiskWriter.h), in the
// order they were given, each run of them in one write followed by a sync
// of the file (and of its folder when the file is new): a line reaches the
// disk whole or not at all. Until then the line is kept in memory, and
// readAll() finds it after the file's lines.
#include "platform/disk/DiskWriter.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace tide {

class JsonLines
{
public:
    // Queues the object as one compact line and returns at once. done hears
    // on the writer thread whether it reached the disk (a line that did not
    // is dropped and logged by whoever hears it).
    static void append(const QString &path, const QJsonObject &object, DiskWriter::Done done = {});
    // Every line that holds a JSON object, in file order, then those not yet
    // written; lines that do not parse are skipped. Empty when there are
    // none.
    static QList<QJsonObject> readAll(const QString &path);
};

} // namespace tide
