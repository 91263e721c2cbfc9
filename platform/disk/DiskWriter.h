#pragma once
// The program's one writer thread. The files the program keeps (the key
// store's list, the credential items, the user defaults, the device's
// identifiers, the analytics log and the outboxes) are put on the disk here,
// and so are the syncs of the database's log, so that no other thread, the
// main thread above all, waits for the disk to take them.
//
// Jobs run one at a time, in the order they were queued: what is queued
// later reaches the disk later, as if each write had been made in place.
// Whoever queues a write keeps its value in memory until the job has run, so
// that the next reader finds it at once (platform/disk/PendingWrites.h). A job
// queued under the same name as the last job still waiting takes that job's
// place: its work runs once, instead, where the earlier job stood, and each
// job's done callback hears how it went. Successive writes of one file thus
// reach the disk as one, and never out of order with the other files' writes.
//
// A job says whether its file reached the disk; a job that fails does not
// stop those after it. The callbacks run on the writer thread.
//
// The program waits for the queue once, as it ends (finishAtQuit, bounded);
// tests wait for it before they look at the files.
#include <QByteArray>
#include <QString>
#include <functional>

namespace tide {

class DiskWriter
{
public:
    // The work of a job: whether what it wrote reached the disk, and when
    // not, why (writeFileAtomically's text: the step, the path, the system's
    // reason). Work may run a second time when the program ends with a disk
    // that does not end a sync (finishAtQuit): it writes what is to be
    // written then, so that running it twice leaves what running it once
    // would.
    using Work = std::function<bool(QString *error)>;
    // Told on the writer thread how the job went.
    using Done = std::function<void(bool written, const QString &error)>;

    // Queues work for the writer thread and returns at once.
    static void queue(const QString &name, Work work, Done done = {});
    // Tests: called on the queuing thread with the job's name as queue() is
    // entered, before the job joins the queue (none: nothing is called).
    using QueueHook = std::function<void(const QString &name)>;
    static void setQueueHook(QueueHook hook);
    // Queues a whole-file write (writeFileAtomically), by the path's name.
    // A failure is logged by whoever hears it (done), not here.
    static void write(const QString &path, const QByteArray &bytes, Done done = {});

    // Waits until every job queued before the call has ended, for at most
    // timeoutMs milliseconds (-1: as long as it takes). True when they have.
    // On the writer thread itself it does not wait and answers whether the
    // queue is empty.
    static bool flush(int timeoutMs = -1);
    // Jobs queued or under way.
    static int pending();

    // As the program ends: waits up to boundMs for the jobs queued so far
    // (and those they queue). When the writer is still at work then (a disk
    // that does not end a sync), a new writer thread takes its place and puts
    // what is still queued in place without waiting for any sync, the job
    // under way included (run again from its start), and ends once the
    // queue is empty (a job queued later starts a writer that syncs); the
    // stuck thread puts nothing in place once it is replaced. Waits up to
    // replacementBoundMs more for that (-1: boundMs again). True when every
    // job has ended.
    static bool finishAtQuit(int boundMs, int replacementBoundMs = -1);

    // Whether the calling thread syncs what it writes: false only on the
    // writer that replaced a stuck one (see finishAtQuit), whose writes go
    // to the system without waiting for the disk.
    static bool syncs();
    // Runs step, the one that puts a write in place (a rename over the old
    // file, the removal of one, an append, a cut, what is known of a file
    // of lines), unless the calling thread is a writer that has been
    // replaced: then the step is not run and the answer is false. The
    // replacement cannot happen while a step runs: the steps and the
    // replacement hold one lock. A step waits for no sync (the quit's
    // replacement would wait with it) and may take a lock of its own inside
    // that lock, but putInPlace is never called with such a lock held: the
    // writer's locks are taken in one order.
    static bool putInPlace(const std::function<bool()> &step);
};

} // namespace tide
