#pragma once
// Append-only logs of one JSON object per line, kept in the data folder
// (analytics, outboxes). Folders are made owner-only, files 0600.
//
// Lines are appended by the writer thread (platform/disk/DiskWriter.h), in the
// order they were given, each run of them in one write followed by a sync
// of the file (and of its folder when the file is new). Until the sync has
// ended the line is kept in memory, and readAll() finds it after the file's
// lines (and not in the file). An append that fails at any step is cut back
// off the file before its done callback hears it (platform/disk/FileUtil.h,
// appendToFile): a line heard as not written is in neither, and a second
// try puts it in the file once. When the cut fails too, readers and the
// next append go by the file's length before the failed append: the reader
// stops there, the writer cuts the rest off first.
//
// A line is found whole or not at all, also after a kill or a power cut: a
// kill in the middle of a long write can leave a run of lines cut at a block
// boundary, a power cut before the sync a tail cut short or filled with NUL
// bytes. Before each append the writer cuts the file back to the end of its
// last whole line (cutToWholeLines), so the new lines never join such a
// tail; readers leave it out, and any line that holds no JSON object,
// logging each such line once.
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
    // written. Lines that hold none, and bytes after the file's last line
    // feed, are left out and logged (once each, without what they hold).
    // Empty when there are none.
    static QList<QJsonObject> readAll(const QString &path);
};

} // namespace tide
