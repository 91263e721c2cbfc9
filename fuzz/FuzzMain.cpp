// The libFuzzer entry of one target, named by TIDE_FUZZ_TARGET at build
// time: an input for which the target's properties do not hold aborts.
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

#define TIDE_STRINGIFY2(x) #x
#define TIDE_STRINGIFY(x) TIDE_STRINGIFY2(x)

namespace {

bool (*holds)(const uint8_t *, size_t) = nullptr;

// The program's log lines would only slow the fuzzer down; TIDE_FUZZ_LOG=1
// keeps them.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *name = TIDE_STRINGIFY(TIDE_FUZZ_TARGET);
    for (const tide::fuzz::Target &target : tide::fuzz::targets()) {
        if (qstrcmp(target.name, name) == 0)
            holds = target.holds;
    }
    if (!holds) {
        std::fprintf(stderr, "no fuzz target named %s\n", name);
        std::abort();
    }
    if (qEnvironmentVariableIntValue("TIDE_FUZZ_LOG") == 0)
        qInstallMessageHandler(quiet);
    tide::fuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!holds(data, size))
        std::abort();
    return 0;
}
