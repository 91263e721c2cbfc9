// libFuzzer entry for the scenario-file reader (see ScenarioTarget.h).
#include "fuzz/ScenarioTarget.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!tide::fuzz::scenarioHolds(data, size))
        std::abort();
    return 0;
}
