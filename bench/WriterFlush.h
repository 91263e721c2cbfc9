#pragma once
// Times apart the disk's part of a benchmark that stores: what the calling
// thread does (the figure of the benchmark) and how long the writer thread
// then takes to put it on the disk (platform/disk/DiskWriter.h: the database's log
// synced, the key store's files written), reported as the counter
// "flush_us", the mean per iteration.
#include "platform/disk/DiskWriter.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace bench {

class FlushTimer
{
public:
    // Waits, outside the timed part, until the writes the iteration queued
    // are on the disk, and notes how long that took.
    void flush(benchmark::State &state)
    {
        state.PauseTiming();
        QElapsedTimer clock;
        clock.start();
        tide::DiskWriter::flush();
        add(clock.nsecsElapsed());
        state.ResumeTiming();
    }
    // Notes a flush timed elsewhere.
    void add(qint64 ns)
    {
        m_ns += double(ns);
        ++m_count;
    }
    void report(benchmark::State &state) const { state.counters["flush_us"] = m_count ? m_ns / 1e3 / m_count : 0; }
    double meanUs() const { return m_count ? m_ns / 1e3 / m_count : 0; }

private:
    double m_ns = 0;
    qint64 m_count = 0;
};

} // namespace bench
