#pragma once
// Request headers the code reader must not take, whatever their numbers,
// sides whose product overflows included: the framing's test checks that
// they are refused, the reader's program's that it ends with status 2 at
// each.
#include "platform/engines/CodeReaderFraming.h"

#include <cstdint>

namespace tide::test {

struct RefusedRequestHeader
{
    const char *name;
    uint32_t magic;
    uint32_t formats;
    uint32_t width;
    uint32_t height;
};

// clang-format off
inline constexpr RefusedRequestHeader kRefusedRequestHeaders[] = {
    {"a wrong magic",                      codereader::kAnswerMagic,  codereader::QRCode, 8, 8},
    {"an unknown format",                  codereader::kRequestMagic, 16, 8, 8},
    {"no width",                           codereader::kRequestMagic, codereader::QRCode, 0, 8},
    {"no height",                          codereader::kRequestMagic, codereader::QRCode, 8, 0},
    {"a row too many",                     codereader::kRequestMagic, codereader::QRCode, 2048, 2049},
    {"a side longer than the most pixels", codereader::kRequestMagic, codereader::QRCode, 2048 * 2048 + 1, 1},
    {"sides of 2^32 - 1",                  codereader::kRequestMagic, codereader::QRCode, 0xffffffffu, 0xffffffffu},
    {"a width of 2^32 - 1",                codereader::kRequestMagic, codereader::QRCode, 0xffffffffu, 1},
    {"a height of 2^32 - 1",               codereader::kRequestMagic, codereader::QRCode, 1, 0xffffffffu},
    {"sides of 2^31",                      codereader::kRequestMagic, codereader::QRCode, 0x80000000u, 0x80000000u},
    {"sides of 2^32 - 2^16",               codereader::kRequestMagic, codereader::QRCode, 0xffff0000u, 0xffff0000u},
};
// clang-format on

// The header's bytes as the reader reads them.
inline void putRefusedHeader(unsigned char *at, const RefusedRequestHeader &header)
{
    codereader::putRequestHeader(at, {1, header.formats, header.width, header.height});
    codereader::put32(at, header.magic);
}

} // namespace tide::test
