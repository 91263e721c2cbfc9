#pragma once
// The picture loader's work beside the main thread, on lanes of its own
// (AsideLane): the checks of fetched bytes (PictureReader::walkAndTrim) on one
// thread, and the decodes (PictureDecoder) on two others, so that a check
// never waits behind a decode. A decode is given up once its thread has
// spent kDecodeProcessorMs of processor time on it: whatever a picture
// costs, the pictures behind it wait no longer than that. The lanes are
// abandoned as the application object goes: a quit never waits for a
// picture (the decoders use nothing that goes with it).
#include "platform/AsideLane.h"
#include "platform/PictureDecoder.h"
#include "platform/PictureReader.h"

#include <QImage>
#include <QSize>
#include <functional>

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

    // The bytes checked and trimmed; done gets them on the main thread.
    void check(QByteArray bytes, qint64 maxDecodedBytes, std::function<void(PictureReader::Prepared)> done);
    // The prepared picture decoded at that size; done gets the result on the
    // main thread.
    void decode(PictureReader::Prepared prepared, QSize size, std::function<void(PictureDecoder::Result)> done);
    // The pixels' memory given back beside the main thread, where the time
    // the system takes to unmap a large picture holds nothing up.
    void release(QImage pixels);

    // Tests: runs on the decoding thread before each picture decoded there.
    static void setAsideDecodeHook(std::function<void()> hook);

private:
    AsideLane m_checks{1, AsideLane::AtQuit::Abandon};
    AsideLane m_decoders{2, AsideLane::AtQuit::Abandon};
};

} // namespace tide
