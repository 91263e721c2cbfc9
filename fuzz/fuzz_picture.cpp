// libFuzzer entry for the picture loader's reader and decoders (see
// PictureTarget.h).
#include "fuzz/PictureTarget.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!tide::fuzz::pictureHolds(data, size))
        std::abort();
    return 0;
}
