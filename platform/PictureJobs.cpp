/*
 * Each kind of work is wrapped as a job on an AsideLane. The job runs on the lane's thread and
 * returns an answer: a closure that calls done with what the job made. Checks and releases share
 * the one-thread lane, and decodes use the two-thread lane, each under the processor-time limit.
 */
#include "platform/PictureJobs.h"

#include <mutex>
#include <utility>

namespace tide {

namespace {

std::mutex g_hookLock;
std::function<void()> g_asideHook;

} // namespace

void PictureJobs::setAsideDecodeHook(std::function<void()> hook)
{
    const std::lock_guard locked(g_hookLock);
    g_asideHook = std::move(hook);
}

void PictureJobs::check(QByteArray bytes, qint64 maxDecodedBytes, std::function<void(PictureReader::Prepared)> done)
{
    m_checks.run([bytes = std::move(bytes), maxDecodedBytes, done = std::move(done)]() mutable -> AsideLane::Answer {
        PictureReader::Prepared prepared = PictureReader::walkAndTrim(bytes, maxDecodedBytes);
        // Clearing the captured file here lets go of it on the lane's thread, before the answer is
        // returned.
        bytes = QByteArray(); // the file as fetched goes here
        return [prepared = std::move(prepared), done = std::move(done)] { done(prepared); };
    });
}

void PictureJobs::decode(PictureReader::Prepared prepared, QSize size, std::function<void(PictureDecoder::Result)> done)
{
    m_decoders.run([prepared = std::move(prepared), size, done = std::move(done)]() mutable -> AsideLane::Answer {
        std::function<void()> hook;
        {
            const std::lock_guard locked(g_hookLock);
            // The hook is copied under the lock and called outside it, so a hook that itself calls
            // setAsideDecodeHook does not block on the lock.
            hook = g_asideHook;
        }
        if (hook)
            hook();
        PictureDecoder::Limits limits;
        limits.cpuMs = kDecodeProcessorMs;
        PictureDecoder::Result result = PictureDecoder::decode(prepared, size, limits);
        prepared = {}; // the file's copy held for the decode goes here
        return [result = std::move(result), done = std::move(done)]() mutable { done(std::move(result)); };
    });
}

void PictureJobs::release(QImage pixels)
{
    m_checks.run([pixels = std::move(pixels)]() mutable -> AsideLane::Answer {
        pixels = QImage();
        return {};
    });
}

} // namespace tide
