#pragma once
// What the program and its code reader process (tide-code-reader) say to
// each other over the reader's standard input and output: plain C++, no Qt,
// as the reader program is built without it.
//
// The reader first says that it runs, then reads one request after another;
// one reading is one request and one answer, and the reader takes the next
// request only once it has answered. All numbers are 32-bit, little-endian.
//
//   ready:    magic "TCRr", once, before the reader reads anything: a reader
//             that cannot load its libraries, is no program or ends at once
//             never says it, and is not taken for one that runs
//   request:  magic "TCRq", formats (CodeFormat flags), width, height, then
//             width x height bytes of 8-bit grey, row after row, no padding
//   answer:   magic "TCRa", number of texts, then for each its length in
//             bytes and its UTF-8
//
// A picture is sent whole through the pipe rather than in shared memory: a
// camera frame read at 1280 x 720 is 0.9 MB, which the kernel copies in a
// fraction of a millisecond, and a pipe needs nothing cleaned up after a
// reader that was ended, shows each side at once when the other has gone
// (end of file, or SIGPIPE), and keeps the reader from reaching anything of
// the program's but the bytes it is given. The reader checks every header
// (a side or a picture of more than kMaxPixels, or a wrong magic, ends it
// with status 2); the program checks every answer (at most kMaxAnswerBytes,
// every length within it), and a reader that breaks the framing is ended and
// replaced.
#include <cstddef>
#include <cstdint>

namespace tide::codereader {

// The formats of codes a reading looks for (flags).
enum CodeFormat : uint32_t { QRCode = 1, EAN13 = 2, EAN8 = 4, Code128 = 8 };
constexpr uint32_t kAllFormats = QRCode | EAN13 | EAN8 | Code128;

constexpr uint32_t kRequestMagic = 0x71524354; // "TCRq" as it lies in memory
constexpr uint32_t kAnswerMagic = 0x61524354;  // "TCRa"
constexpr uint32_t kReadyMagic = 0x72524354;   // "TCRr"
constexpr size_t kReadyBytes = 4;
constexpr size_t kRequestHeaderBytes = 16;
constexpr size_t kAnswerHeaderBytes = 8;

// The most pixels a picture sent may have (4 MiP: a code that fills a tenth
// of such a picture's side still has a few pixels a module).
constexpr int64_t kMaxPixels = 2048 * 2048;
// The most an answer may take, headers included; the reader leaves out the
// texts past it.
constexpr size_t kMaxAnswerBytes = 1 << 20;
// The most processor time one reading takes; the reader is ended past it.
// The code reader reads an ordinary picture of kMaxPixels in a fifth of a
// second, but its work is not bounded by the pixels: a picture of many
// shapes like a QR code's corners (a PNG of a few kilobytes) holds it for
// minutes.
constexpr int kMaxReadSeconds = 3;

inline void put32(unsigned char *at, uint32_t value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
    at[2] = static_cast<unsigned char>(value >> 16);
    at[3] = static_cast<unsigned char>(value >> 24);
}

inline uint32_t get32(const unsigned char *at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

} // namespace tide::codereader
