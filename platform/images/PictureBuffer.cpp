#include "platform/images/PictureBuffer.h"

#include <cstdint>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>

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

// The bytes of a picture of the size and format (rows of whole 32-bit
// words, as QImage keeps them); 0 when no such buffer suits it.
qsizetype pictureBytes(QSize size, QImage::Format format, qsizetype *bytesPerLine)
{
    if (size.isEmpty() || format == QImage::Format_Invalid)
        return 0;
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (depth % 8 != 0)
        return 0;
    *bytesPerLine = (qsizetype(size.width()) * depth / 8 + 3) & ~qsizetype(3);
    if (*bytesPerLine > std::numeric_limits<int>::max())
        return 0;
    return *bytesPerLine * size.height();
}

// Length bytes of fresh memory on a large-page boundary: one large page more
// is mapped than needed, then what lies before the boundary and after the
// end is given back. Null when the memory cannot be had.
uchar *mapOnLargePageBoundary(size_t length)
{
    void *mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto base = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (base + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > base)
        munmap(mapped, aligned - base);
    const uintptr_t end = aligned + length;
    const uintptr_t mappedEnd = base + length + kHugePage;
    if (mappedEnd > end)
        munmap(reinterpret_cast<void *>(end), mappedEnd - end);
    return reinterpret_cast<uchar *>(aligned);
}

} // namespace

QImage largePictureBuffer(QSize size, QImage::Format format, PictureWait wait)
{
    qsizetype bytesPerLine = 0;
    const qsizetype bytes = pictureBytes(size, format, &bytesPerLine);
    if (bytes < kLargePictureBytes)
        return {};
    // Awaited, the picture ends in a whole large page; ahead, its last
    // ordinary page ends the buffer.
    const size_t page = wait == PictureWait::Awaited ? kHugePage : size_t(sysconf(_SC_PAGESIZE));
    const size_t length = (size_t(bytes) + page - 1) / page * page;
    uchar *start = mapOnLargePageBoundary(length);
    if (!start)
        return {};
    // Only hints: without transparent huge pages the buffer is ordinary
    // memory. What is left over beyond the last whole large page keeps
    // ordinary pages.
    const size_t large = length / kHugePage * kHugePage;
    madvise(start, large, MADV_HUGEPAGE);
    if (length > large)
        madvise(start + large, length - large, MADV_NOHUGEPAGE);
    auto *mapping = new Mapping{start, length};
    QImage image(start, size.width(), size.height(), bytesPerLine, format, unmap, mapping);
    if (image.isNull()) {
        unmap(mapping);
        return {};
    }
    return image;
}

std::shared_ptr<PictureArena> PictureArena::make(qsizetype bytes)
{
    if (bytes <= 0)
        return {};
    const size_t length = (size_t(bytes) + kHugePage - 1) / kHugePage * kHugePage;
    uchar *start = mapOnLargePageBoundary(length);
    if (!start)
        return {};
    madvise(start, length, MADV_HUGEPAGE);
    return std::shared_ptr<PictureArena>(new PictureArena(start, length));
}

PictureArena::PictureArena(uchar *start, size_t length)
    : m_start(start)
    , m_length(length)
{
}

PictureArena::~PictureArena()
{
    munmap(m_start, m_length);
}

QImage PictureArena::buffer(QSize size, QImage::Format format)
{
    qsizetype bytesPerLine = 0;
    const qsizetype bytes = pictureBytes(size, format, &bytesPerLine);
    if (bytes == 0 || bytes >= kLargePictureBytes)
        return {};
    // Each picture starts on a cache line of its own.
    const size_t need = (size_t(bytes) + 63) & ~size_t(63);
    size_t used = m_used.load(std::memory_order_relaxed);
    do {
        if (need > m_length - used)
            return {};
    } while (!m_used.compare_exchange_weak(used, used + need, std::memory_order_relaxed));
    // Every image holds the arena, which unmaps the memory when the last
    // holder lets go.
    auto *holder = new std::shared_ptr<PictureArena>(shared_from_this());
    QImage image(
        m_start + used, size.width(), size.height(), bytesPerLine, format,
        [](void *info) { delete static_cast<std::shared_ptr<PictureArena> *>(info); }, holder);
    if (image.isNull()) {
        delete holder;
        return {};
    }
    return image;
}

} // namespace tide
