/*
 * Encodes a painted picture as PNG bytes in memory with libpng. pngFile unpremultiplies the
 * pixels, chooses RGB or RGBA with isOpaque, and writes the rows one by one through appendBytes
 * into a QByteArray. A libpng error goes to reportError, which prints it and jumps back to the
 * setjmp in pngFile; there the write struct is freed and an empty array is returned.
 */
#include "PngFile.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace {

// Level 1 of zlib: the start-up pictures decode about a tenth faster than at
// the default level 6, for a folder about a quarter larger (1.2 MB).
constexpr int kZlibLevel = 1;

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    // The I/O pointer is the QByteArray that pngFile hands to png_set_write_fn, so each chunk
    // libpng emits is appended to it.
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

// The output is in memory, so there is nothing to flush.
void noFlush(png_structp) {}

void reportError(png_structp png, png_const_charp message)
{
    std::fprintf(stderr, "imagegen: libpng: %s\n", message);
    // Returns control to pngFile's setjmp, because libpng's error handler must not return.
    png_longjmp(png, 1);
}

void reportWarning(png_structp, png_const_charp message)
{
    std::fprintf(stderr, "imagegen: libpng warning: %s\n", message);
}

} // namespace

bool isOpaque(const QImage &picture)
{
    // Converted so each pixel is read as a QRgb with its alpha, whatever the input format; the
    // first pixel below 255 ends the scan.
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return false;
        }
    }
    return true;
}

QByteArray pngFile(const QImage &picture)
{
    // The painted, premultiplied colours are divided out here, as a PNG file
    // keeps them.
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
    if (pixels.isNull())
        return {};
    const bool opaque = isOpaque(pixels);
    const int channels = opaque ? 3 : 4;
    // One row buffer is reused for every row, at 3 or 4 bytes a pixel: a 120-pixel RGBA row takes
    // 480 bytes.
    std::vector<png_byte> row(size_t(pixels.width()) * size_t(channels));
    QByteArray bytes;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, reportError, reportWarning);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero when reportError jumps back here; bytes may then hold a partial file,
    // so it is dropped.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, appendBytes, noFlush);
    png_set_IHDR(png, info, png_uint_32(pixels.width()), png_uint_32(pixels.height()), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, kZlibLevel);
    png_write_info(png, info);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        png_byte *out = row.data();
        for (int x = 0; x < pixels.width(); ++x) {
            *out++ = png_byte(qRed(line[x]));
            *out++ = png_byte(qGreen(line[x]));
            *out++ = png_byte(qBlue(line[x]));
            if (!opaque)
                *out++ = png_byte(qAlpha(line[x]));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}
