// libFuzzer entry for the picture loader's reader (see PictureTarget.h).
#include "fuzz/PictureTarget.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The decoders' complaints about broken pictures would only slow the fuzzer
// down; TIDE_FUZZ_LOG=1 keeps them.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    if (qEnvironmentVariableIntValue("TIDE_FUZZ_LOG") == 0)
        qInstallMessageHandler(quiet);
    // The JPEG and GIF readers are Qt's plugins, found through the
    // application object.
    static int count = 1;
    new QCoreApplication(count, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!tide::fuzz::pictureHolds(data, size))
        std::abort();
    return 0;
}
