// libFuzzer entry for the reply path: XML walk, Base64, decryption, JSON and
// records (see ReplyTarget.h).
#include "fuzz/ReplyTarget.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!tide::fuzz::replyPathHolds(data, size))
        std::abort();
    return 0;
}
