#pragma once
// PNG files put together by hand in the tests: one chunk of the type and
// data given, with its length before and its CRC after, as the PNG format
// has them (big-endian).
#include <QByteArray>

namespace tide::test {

inline QByteArray bigEndian32(quint32 value)
{
    QByteArray out;
    for (const int shift : {24, 16, 8, 0})
        out += char(value >> shift);
    return out;
}

inline QByteArray pngChunk(const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type) + data;
    quint32 crc = 0xffffffffu;
    for (const char c : typed) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return bigEndian32(quint32(data.size())) + typed + bigEndian32(crc ^ 0xffffffffu);
}

} // namespace tide::test
