#pragma once
// The picture loader's work beside the main thread, on lanes of its own
// (AsideLane): the walks of fetched bytes (PictureReader::walkAndTrim) on one
// thread, and the decodes (PictureDecoder) on two others, so that a walk
// never waits behind a decode. A decode is given up once its thread has
// spent kDecodeProcessorMs of processor time on it: whatever a picture
// costs, the pictures behind it wait no longer than that. The lanes are
// abandoned as the application object goes: a quit never waits for a
// picture (the decoders use nothing that goes with it).
//
// The screen first: the work waits here, on the main thread, and a lane is
// given only as much as it has threads free, each time the most urgent
// picture's (PictureUrgency, asked then: the screen as it is when a thread
// is free, not as it was when the work was asked for; in the order asked
// among equals). A decode under way whose picture has left the screen gives
// way to one on it that would otherwise wait: it is cancelled (the decoder
// looks at its flag row by row) and put back, and decoded again from the
// start when nothing more urgent waits; its caller hears only the decode
// that ends. Pictures off the screen are still decoded, after those on it,
// so that they are there when scrolled to. A walk is not cut short: it
// takes a walk over the file's structure, short beside a decode.
#include "platform/pictures/PictureDecoder.h"
#include "platform/pictures/PictureReader.h"
#include "platform/pictures/PictureUrgency.h"
#include "platform/threads/AsideLane.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

namespace tide {

class PictureJobs
{
public:
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    // A build with sanitizers runs every instruction several times slower:
    // an ordinary large picture would be given up there.
    static constexpr qint64 kDecodeProcessorMs = 30000;
#else
    static constexpr qint64 kDecodeProcessorMs = 3000;
#endif

    PictureJobs();
    ~PictureJobs();
    PictureJobs(const PictureJobs &) = delete;
    PictureJobs &operator=(const PictureJobs &) = delete;

    // How soon the picture of an address is wanted, asked on the main
    // thread whenever a thread may take the next job.
    void setUrgency(PictureUrgency::Of urgency);

    // The bytes of the address's picture walked and trimmed; done gets
    // them on the main thread.
    void walkAndTrim(const QString &address, QByteArray bytes, qint64 maxDecodedBytes,
               std::function<void(PictureReader::Prepared)> done);
    // The prepared picture of the address decoded at that size; done gets
    // the result on the main thread.
    void decode(const QString &address, PictureReader::Prepared prepared, QSize size,
                std::function<void(PictureDecoder::Result)> done);
    // The pixels' memory given back beside the main thread, where the time
    // the system takes to unmap a large picture holds nothing up.
    void release(QImage pixels);
    // The screen changed: the most urgent work starts as threads come free,
    // and decodes under way off the screen give way to those on it.
    void reconsider();

    // Tests: runs on the decoding thread before each picture decoded there
    // (each time it is decoded), with its address and the flag that asks
    // the decode to give way.
    using DecodeHook = std::function<void(const QString &address, const std::atomic<bool> &givingWay)>;
    static void setAsideDecodeHookForTests(DecodeHook hook);

    class Feed;

private:
    std::shared_ptr<Feed> m_walks;
    std::shared_ptr<Feed> m_decodes;
};

} // namespace tide
