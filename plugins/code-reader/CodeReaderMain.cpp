// tide-code-reader: the program's code reader, a process of its own that
// the program starts (platform/engines/CodeReaderProcess.cpp) the first time
// a code is read and keeps while codes are read. It says that it runs, then
// reads requests on its standard input and answers on its standard output
// as platform/engines/CodeReaderFraming.h describes, one reading at a time,
// with ZXing.
//
// It is a separate program, not a fork of the program's, so that it starts
// with nothing of the program's state: one thread, no locks held by threads
// it does not have, no signal handler of the program's. It ends
//   - when the program ends: its input reaches its end, and the system ends
//     it (PR_SET_PDEATHSIG) when the thread that started it goes;
//   - when one reading takes more than kMaxReadSeconds of processor time
//     (SIGPROF, whose default action ends the process);
//   - when a request breaks the framing (status 2).
// The program ends it too when a reading outlasts its wall-clock limit, and
// starts another for the next reading.
#include "platform/engines/CodeReaderFraming.h"

#include <ZXing/ReadBarcode.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

using namespace tide::codereader;

namespace {

// Reads exactly `size` bytes; false at the end of the input or on an error.
bool readAll(int fd, unsigned char *into, size_t size)
{
    for (size_t got = 0; got < size;) {
        const ssize_t n = ::read(fd, into + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

bool writeAll(int fd, const unsigned char *from, size_t size)
{
    for (size_t written = 0; written < size;) {
        const ssize_t n = ::write(fd, from + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += size_t(n);
    }
    return true;
}

ZXing::BarcodeFormats zxingFormats(uint32_t formats)
{
    ZXing::BarcodeFormats out;
    if (formats & QRCode)
        out |= ZXing::BarcodeFormat::QRCode;
    if (formats & EAN13)
        out |= ZXing::BarcodeFormat::EAN13;
    if (formats & EAN8)
        out |= ZXing::BarcodeFormat::EAN8;
    if (formats & Code128)
        out |= ZXing::BarcodeFormat::Code128;
    return out;
}

// The processor-time limit of one reading: SIGPROF once the process has
// spent `seconds` more (0 disarms it).
void limitProcessorTime(int seconds)
{
    itimerval limit{};
    limit.it_value.tv_sec = seconds;
    ::setitimer(ITIMER_PROF, &limit, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    // Ends with the program's thread that started it; when that went before
    // this line, the parent is no longer the one named.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc == 3 && std::strcmp(argv[1], "--parent") == 0 && ::getppid() != pid_t(std::atoll(argv[2])))
        return 1;
    // Nothing of the program's but the two pipes and its log (the program
    // starts it with those alone; this is in case it runs some other way).
    ::close_range(3, ~0u, 0);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // The default actions: SIGPROF ends the process, and so does a write to
    // a program that has gone (SIGPIPE).
    ::signal(SIGPROF, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);

    // Loaded and running: the program takes this reader for one that runs.
    unsigned char ready[kReadyBytes];
    put32(ready, kReadyMagic);
    if (!writeAll(1, ready, sizeof ready))
        return 0;

    std::vector<unsigned char> pixels;
    std::vector<unsigned char> answer;
    while (true) {
        unsigned char bytes[kRequestHeaderBytes];
        if (!readAll(0, bytes, sizeof bytes))
            return 0; // the program has gone, or no longer needs the reader
        RequestHeader header;
        if (!takeRequestHeader(bytes, &header))
            return 2;
        const int width = int(header.width), height = int(header.height);
        pixels.resize(header.pixelBytes());
        if (!readAll(0, pixels.data(), pixels.size()))
            return 0;

        limitProcessorTime(kMaxReadSeconds);
        const ZXing::ImageView image(pixels.data(), width, height, ZXing::ImageFormat::Lum, width);
        ZXing::DecodeHints hints;
        hints.setFormats(zxingFormats(header.formats));
        hints.setTryHarder(true);
        hints.setTryRotate(true);
        const ZXing::Results results = ZXing::ReadBarcodes(image, hints);
        limitProcessorTime(0);

        beginAnswer(answer, header.number);
        for (const ZXing::Result &result : results) {
            if (!result.isValid())
                continue;
            const std::string text = result.text();
            if (!addAnswerText(answer, text.data(), text.size()))
                break;
        }
        if (!writeAll(1, answer.data(), answer.size()))
            return 0;
    }
}
