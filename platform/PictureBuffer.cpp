#include "platform/PictureBuffer.h"

#include <cstdint>
#include <limits>
#include <sys/mman.h>

namespace tide {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

struct Mapping
{
    void *start = nullptr;
    size_t length = 0;
};

void unmap(void *info)
{
    auto *mapping = static_cast<Mapping *>(info);
    munmap(mapping->start, mapping->length);
    delete mapping;
}

} // namespace

QImage largePictureBuffer(QSize size, QImage::Format format)
{
    if (size.isEmpty() || format == QImage::Format_Invalid)
        return {};
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (depth % 8 != 0)
        return {};
    const qsizetype bytesPerLine = (qsizetype(size.width()) * depth / 8 + 3) & ~qsizetype(3);
    const qsizetype bytes = bytesPerLine * size.height();
    if (bytes < kLargePictureBytes || bytesPerLine > std::numeric_limits<int>::max())
        return {};
    // Whole 2 MiB pages on a 2 MiB boundary: map one page more than needed,
    // then give back what lies before the boundary and after the end.
    const size_t length = (size_t(bytes) + kHugePage - 1) / kHugePage * kHugePage;
    void *mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return {};
    const auto base = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (base + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > base)
        munmap(mapped, aligned - base);
    const uintptr_t end = aligned + length;
    const uintptr_t mappedEnd = base + length + kHugePage;
    if (mappedEnd > end)
        munmap(reinterpret_cast<void *>(end), mappedEnd - end);
    auto *start = reinterpret_cast<uchar *>(aligned);
    // Only a hint: without transparent huge pages the buffer is ordinary
    // memory.
    madvise(start, length, MADV_HUGEPAGE);
    auto *mapping = new Mapping{start, length};
    QImage image(start, size.width(), size.height(), bytesPerLine, format, unmap, mapping);
    if (image.isNull()) {
        unmap(mapping);
        return {};
    }
    return image;
}

} // namespace tide
