#pragma once
// Memory for decoded pictures that a frame waits for. Fresh memory costs a
// page fault for every 4 KiB the first time it is written, which for a
// picture of a few hundred kilobytes or more takes longer than decoding it
// (on a virtual machine many times longer); memory the kernel may back with
// 2 MiB pages instead takes one fault for each of them.
//
// Large pages pay where a frame waits for the picture: a whole-screen
// picture (about 3 MB, an introduction page) then takes whole large pages,
// its last one only partly filled; decoded ahead of a later frame, it takes
// large pages only where it fills them and ordinary ones for the rest, so
// that it holds no more memory than its size. Smaller pictures that the first
// frame waits for share the large pages of one PictureArena; other small
// pictures keep the ordinary allocation.
#include <QImage>
#include <QSize>

#include <atomic>
#include <memory>

namespace tide {

// Pictures of at least this many bytes, decoded, get a buffer of their own.
constexpr qsizetype kLargePictureBytes = qsizetype(2) << 20;

// Whether a frame waits for the picture being decoded.
enum class PictureWait { Awaited, Ahead };

// An image of the size and format over such a buffer, for a decoder to fill
// (QImageReader::read(QImage *) keeps a buffer of the right size and format);
// a null image when the picture is smaller than kLargePictureBytes or the
// memory cannot be had, and the decoder then allocates its own.
QImage largePictureBuffer(QSize size, QImage::Format format, PictureWait wait = PictureWait::Awaited);

// Large pages (2 MiB, on a large-page boundary) from which pictures smaller
// than kLargePictureBytes take their buffers one after the other, from any
// thread, until they are used up. The memory goes once the arena and every
// image made over it have gone.
class PictureArena : public std::enable_shared_from_this<PictureArena>
{
public:
    // Null when the memory cannot be had.
    static std::shared_ptr<PictureArena> make(qsizetype bytes = kLargePictureBytes);
    ~PictureArena();
    PictureArena(const PictureArena &) = delete;
    PictureArena &operator=(const PictureArena &) = delete;

    // An image of the size and format over the next free part, as
    // largePictureBuffer() gives; a null image when the picture is not
    // smaller than kLargePictureBytes or does not fit in what is left.
    QImage buffer(QSize size, QImage::Format format);

private:
    PictureArena(uchar *start, size_t length);

    uchar *const m_start;
    const size_t m_length;
    std::atomic<size_t> m_used{0};
};

} // namespace tide
