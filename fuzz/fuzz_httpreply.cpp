// libFuzzer entry for the HTTP client's reply reader (see HttpReplyTarget.h).
#include "fuzz/HttpReplyTarget.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!tide::fuzz::httpReplyHolds(data, size))
        std::abort();
    return 0;
}
