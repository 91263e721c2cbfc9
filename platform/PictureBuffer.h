#pragma once
// Memory for large decoded pictures (a whole-screen introduction page is
// about 3 MB). Fresh memory costs a page fault for every 4 KiB the first time
// it is written, which for a picture of that size takes longer than decoding
// it; a buffer the kernel may back with 2 MiB pages instead takes a few
// faults. Small pictures keep the ordinary allocation.
#include <QImage>
#include <QSize>

namespace tide {

// Pictures of at least this many bytes, decoded, get such a buffer.
constexpr qsizetype kLargePictureBytes = qsizetype(2) << 20;

// An image of the size and format over such a buffer, for a decoder to fill
// (QImageReader::read(QImage *) keeps a buffer of the right size and format);
// a null image when the picture is smaller than kLargePictureBytes or the
// memory cannot be had, and the decoder then allocates its own.
QImage largePictureBuffer(QSize size, QImage::Format format);

} // namespace tide
