// Lines appended to a file of JSON lines by the program's writer thread, in
// a process of its own, for a test to kill in the middle of the write:
//   tide-line-writer FILE LINES BYTES
// The writer is held while LINES lines of BYTES letters each are given, so
// that they go to the file in one write, as a run of lines queued while the
// writer was busy does; then it is let go, and the process ends once the
// lines are on the disk.
#include "platform/disk/DiskWriter.h"
#include "platform/disk/JsonLines.h"

#include <QJsonObject>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <future>

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FILE LINES BYTES\n", argv[0]);
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int lines = std::atoi(argv[2]);
    const int bytes = std::atoi(argv[3]);
    std::promise<void> go;
    auto held = go.get_future().share();
    tide::DiskWriter::queue({}, [held](QString *) {
        held.wait();
        return true;
    });
    const QString text(bytes, QLatin1Char('x'));
    for (int n = 0; n < lines; ++n)
        tide::JsonLines::append(file, {{QStringLiteral("n"), n}, {QStringLiteral("text"), text}});
    go.set_value();
    tide::DiskWriter::flush();
    return 0;
}
