#pragma once
// The time the thread that made it has waited for a processor (its run
// delay, the second figure of /proc/self/task/TID/schedstat): the file
// stays open and is read again from its start, so that a reading makes no
// allocation and takes no lock. How the tests' watches of the main thread
// leave out the time a busy machine keeps it waiting.
#include <QByteArray>
#include <QtGlobal>

namespace tide::test {

class RunDelay
{
public:
    RunDelay();
    ~RunDelay();
    RunDelay(const RunDelay &) = delete;
    RunDelay &operator=(const RunDelay &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    const QByteArray &path() const { return m_path; }
    // The run delay so far, in nanoseconds; `otherwise` when it cannot be
    // read.
    qint64 ns(qint64 otherwise = 0) const;

private:
    QByteArray m_path;
    int m_fd = -1;
};

} // namespace tide::test
