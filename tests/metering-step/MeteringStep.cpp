// One metering step of the program's store, in a process of its own, on
// the folders and with the interface counters given:
//   tide-metering-step DATA KEYCHAIN MARKER SENT RECEIVED [killed-after-commit]
// The counters are those of one cellular interface. With the last word the
// process keeps every write of the writer thread waiting, takes the step
// and then kills itself (SIGKILL): what the step committed stands, what it
// left to the writer is lost, as in a kill right after the step's commit.
// Without it the step's writes reach the disk before the process ends.
#include "platform/disk/DiskWriter.h"
#include "platform/disk/Sandbox.h"
#include "store/BVDataUsage.h"
#include "store/BVTransformUsage.h"
#include "store/DataBaseManager.h"

#include <QString>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <future>

int main(int argc, char **argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s DATA KEYCHAIN MARKER SENT RECEIVED [killed-after-commit]\n", argv[0]);
        return 2;
    }
    QString why;
    if (!tide::Sandbox::setUp(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 2;
    }
    DataBaseManager::checkDataBase();
    tide::DiskWriter::flush();
    const QString marker = QString::fromLocal8Bit(argv[3]);
    const quint32 sent = quint32(std::strtoul(argv[4], nullptr, 10));
    const quint32 received = quint32(std::strtoul(argv[5], nullptr, 10));
    BVDataUsage::setCounterSource(
        {[=] {
             return std::optional<QList<BVDataUsage::InterfaceStatistics>>({{"pdp_ip0", sent, received}});
         },
         [=] { return marker; }});
    const bool killed = argc > 6 && std::strcmp(argv[6], "killed-after-commit") == 0;
    std::promise<void> never;
    if (killed) {
        // The writer thread takes no more writes: it waits here for good.
        auto held = std::make_shared<std::shared_future<void>>(never.get_future().share());
        tide::DiskWriter::queue({}, [held](QString *) {
            held->wait();
            return true;
        });
    }
    BVTransformUsage::timeNowShow();
    if (killed)
        std::raise(SIGKILL);
    tide::DiskWriter::flush();
    return 0;
}
