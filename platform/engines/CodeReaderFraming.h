#pragma once
// What the program and its code reader process (tide-code-reader) say to
// each other over the reader's standard input and output: plain C++, no Qt,
// as the reader program is built without it. Both sides write and check
// their bytes with the functions below, so that the two never part.
//
// The reader first says that it runs, then reads one request after another;
// one reading is one request and one answer, and the reader takes the next
// request only once it has answered. Each request carries a number, and the
// answer carries the number of the request it answers: the program takes an
// answer only for the request it waits for, and drops one to a request
// answered before (a reader that answered twice), so that no answer is ever
// taken for another picture's. All numbers are 32-bit, little-endian.
//
//   ready:    magic "TCRr", once, before the reader reads anything: a reader
//             that cannot load its libraries, is no program or ends at once
//             never says it, and is not taken for one that runs
//   request:  magic "TCRq", the request's number, formats (CodeFormat
//             flags), width, height, then width x height bytes of 8-bit
//             grey, row after row, no padding
//   answer:   magic "TCRa", the number of the request it answers, number of
//             texts, then for each its length in bytes and its UTF-8
//
// A picture is sent whole through the pipe rather than in shared memory: a
// camera frame read at 1280 x 720 is 0.9 MB, which the kernel copies in a
// fraction of a millisecond, and a pipe needs nothing cleaned up after a
// reader that was ended, shows each side at once when the other has gone
// (end of file, or SIGPIPE), and keeps the reader from reaching anything of
// the program's but the bytes it is given. The reader checks every header
// (takeRequestHeader: a side or a picture of more than kMaxPixels, or a
// wrong magic, ends it with status 2); the program checks every answer
// (answerState: at most kMaxAnswerBytes, every length within it; and the
// number of a request sent), and a reader that breaks the framing is ended
// and replaced.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tide::codereader {

// The formats of codes a reading looks for (flags).
enum CodeFormat : uint32_t { QRCode = 1, EAN13 = 2, EAN8 = 4, Code128 = 8 };
constexpr uint32_t kAllFormats = QRCode | EAN13 | EAN8 | Code128;

constexpr uint32_t kRequestMagic = 0x71524354; // "TCRq" as it lies in memory
constexpr uint32_t kAnswerMagic = 0x61524354;  // "TCRa"
constexpr uint32_t kReadyMagic = 0x72524354;   // "TCRr"
constexpr size_t kReadyBytes = 4;
constexpr size_t kRequestHeaderBytes = 20;
constexpr size_t kAnswerHeaderBytes = 12;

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

struct RequestHeader
{
    uint32_t number = 0;
    uint32_t formats = 0;
    uint32_t width = 0;
    uint32_t height = 0;

    // The bytes of grey that follow the header.
    size_t pixelBytes() const { return size_t(width) * size_t(height); }
};

// Writes the request's header (kRequestHeaderBytes) at `at`.
inline void putRequestHeader(unsigned char *at, const RequestHeader &header)
{
    put32(at, kRequestMagic);
    put32(at + 4, header.number);
    put32(at + 8, header.formats);
    put32(at + 12, header.width);
    put32(at + 16, header.height);
}

// The request's number, in a request's header or in an answer's (the number
// of the request it answers): both hold it after their magic.
inline uint32_t requestNumber(const unsigned char *header)
{
    return get32(header + 4);
}

// The header at `at`, when the reader takes it: the request's magic, known
// formats only, and a picture of at least one pixel and at most kMaxPixels.
// Each side is checked on its own first: two sides of up to 2^32 - 1 would
// overflow their product.
inline bool takeRequestHeader(const unsigned char *at, RequestHeader *header)
{
    const uint32_t formats = get32(at + 8);
    const int64_t width = get32(at + 12), height = get32(at + 16);
    if (get32(at) != kRequestMagic || (formats & ~kAllFormats) != 0 || width <= 0 || height <= 0 || width > kMaxPixels
        || height > kMaxPixels || width * height > kMaxPixels)
        return false;
    *header = {requestNumber(at), formats, uint32_t(width), uint32_t(height)};
    return true;
}

// Starts the answer to the request of that number in `answer`: its header,
// no text yet.
inline void beginAnswer(std::vector<unsigned char> &answer, uint32_t number)
{
    answer.assign(kAnswerHeaderBytes, 0);
    put32(answer.data(), kAnswerMagic);
    put32(answer.data() + 4, number);
}

// Adds a text to the answer begun in `answer`; false, and nothing added,
// when it would make the answer larger than kMaxAnswerBytes.
inline bool addAnswerText(std::vector<unsigned char> &answer, const char *utf8, size_t length)
{
    if (answer.size() + 4 + length > kMaxAnswerBytes)
        return false;
    const size_t at = answer.size();
    answer.resize(at + 4 + length);
    put32(answer.data() + at, uint32_t(length));
    if (length > 0)
        std::memcpy(answer.data() + at + 4, utf8, length);
    put32(answer.data() + 8, get32(answer.data() + 8) + 1);
    return true;
}

enum class AnswerState { Partial, Whole, Broken };

// Whether the bytes received begin with a whole answer (its length in
// *length; the bytes after it begin the next one), a part of one, or none
// that can be one (a wrong magic, a length past kMaxAnswerBytes).
inline AnswerState answerState(const unsigned char *bytes, size_t size, size_t *length)
{
    if (size < kAnswerHeaderBytes)
        return AnswerState::Partial;
    if (get32(bytes) != kAnswerMagic || get32(bytes + 8) > kMaxAnswerBytes / 4)
        return AnswerState::Broken;
    size_t at = kAnswerHeaderBytes;
    for (uint32_t i = 0, count = get32(bytes + 8); i < count; ++i) {
        if (kMaxAnswerBytes - at < 4)
            return AnswerState::Broken;
        if (size - at < 4)
            return AnswerState::Partial;
        const size_t textLength = get32(bytes + at);
        if (textLength > kMaxAnswerBytes - at - 4)
            return AnswerState::Broken;
        if (size - at - 4 < textLength)
            return AnswerState::Partial;
        at += 4 + textLength;
    }
    *length = at;
    return AnswerState::Whole;
}

// Calls text(utf8, length) for each text of a whole answer (answerState()
// says Whole), in order.
template <class Text>
void forEachAnswerText(const unsigned char *bytes, Text text)
{
    size_t at = kAnswerHeaderBytes;
    for (uint32_t i = 0, count = get32(bytes + 8); i < count; ++i) {
        const size_t length = get32(bytes + at);
        text(reinterpret_cast<const char *>(bytes + at + 4), length);
        at += 4 + length;
    }
}

} // namespace tide::codereader
