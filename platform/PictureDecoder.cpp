#include "platform/PictureDecoder.h"

#include <QRgba64>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

// libjpeg's header needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <png.h>

namespace tide {

namespace {

constexpr quint32 kOpaqueBlack = 0xff000000u;

// The limits as the decoding goes: the thread's processor time from the
// start, and the caller's flag.
class Watch
{
public:
    explicit Watch(const PictureDecoder::Limits &limits)
        : m_limits(limits)
        , m_start(cpuNs())
    {
    }
    // Why the work must stop now; Decoded when it may go on.
    PictureDecoder::Outcome verdict() const
    {
        if (m_limits.cancelled && m_limits.cancelled->load(std::memory_order_relaxed))
            return PictureDecoder::Outcome::Cancelled;
        if (m_limits.cpuMs > 0 && cpuNs() - m_start > m_limits.cpuMs * 1000000)
            return PictureDecoder::Outcome::TimedOut;
        return PictureDecoder::Outcome::Decoded;
    }

private:
    static qint64 cpuNs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
    PictureDecoder::Limits m_limits;
    qint64 m_start;
};

// Takes rows of premultiplied pixels, top to bottom, and writes them into a
// picture of their own size or smaller, each pixel there the average of the
// pixels of the rectangle it covers.
class RowScaler
{
public:
    RowScaler(int sourceWidth, int sourceHeight, QImage &target)
        : m_sourceWidth(sourceWidth)
        , m_sourceHeight(sourceHeight)
        , m_target(target)
        , m_same(target.width() == sourceWidth && target.height() == sourceHeight)
    {
        if (m_same)
            return;
        const int width = target.width();
        m_columnStart.resize(size_t(width) + 1);
        for (int x = 0; x <= width; ++x)
            m_columnStart[size_t(x)] = int(qint64(x) * sourceWidth / width);
        m_sums.assign(size_t(width) * 4, 0);
    }

    void addRow(const quint32 *row)
    {
        if (m_sourceRow >= m_sourceHeight)
            return;
        if (m_same) {
            std::memcpy(m_target.scanLine(m_sourceRow++), row, size_t(m_sourceWidth) * 4);
            return;
        }
        const int width = m_target.width();
        quint64 *sum = m_sums.data();
        for (int x = 0; x < width; ++x, sum += 4) {
            for (int from = m_columnStart[size_t(x)]; from < m_columnStart[size_t(x) + 1]; ++from) {
                const quint32 pixel = row[from];
                sum[0] += pixel >> 24;
                sum[1] += (pixel >> 16) & 0xff;
                sum[2] += (pixel >> 8) & 0xff;
                sum[3] += pixel & 0xff;
            }
        }
        ++m_rowsInSum;
        ++m_sourceRow;
        const qint64 end = qint64(m_targetRow + 1) * m_sourceHeight / m_target.height();
        if (m_sourceRow >= end)
            emitRow();
    }

private:
    void emitRow()
    {
        auto *out = reinterpret_cast<quint32 *>(m_target.scanLine(m_targetRow++));
        const int width = m_target.width();
        quint64 *sum = m_sums.data();
        for (int x = 0; x < width; ++x, sum += 4) {
            const quint64 count =
                quint64(m_rowsInSum) * quint64(m_columnStart[size_t(x) + 1] - m_columnStart[size_t(x)]);
            const auto mean = [count](quint64 total) { return quint32((total + count / 2) / count); };
            out[x] = mean(sum[0]) << 24 | mean(sum[1]) << 16 | mean(sum[2]) << 8 | mean(sum[3]);
            sum[0] = sum[1] = sum[2] = sum[3] = 0;
        }
        m_rowsInSum = 0;
    }

    int m_sourceWidth, m_sourceHeight;
    QImage &m_target;
    bool m_same;
    int m_sourceRow = 0;
    int m_targetRow = 0;
    int m_rowsInSum = 0;
    std::vector<int> m_columnStart;
    std::vector<quint64> m_sums;
};

// The picture the decoder writes into: of the size asked for, transparent
// or not.
QImage targetImage(const QSize &size, bool transparent)
{
    QImage image(size, transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    return image;
}

// ------------------------------------------------------------------ JPEG

struct JpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

struct JpegProgress
{
    jpeg_progress_mgr manager;
    const Watch *watch;
    PictureDecoder::Outcome stopped;
};

[[noreturn]] void jpegFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors *>(info->err)->jump, 1);
}

void jpegSaysNothing(j_common_ptr, int) {}

// Called by libjpeg for every row of every scan: gives up past the limits
// and past the scans a picture may have.
void jpegProgress(j_common_ptr info)
{
    auto *progress = reinterpret_cast<JpegProgress *>(info->progress);
    PictureDecoder::Outcome verdict = progress->watch->verdict();
    if (verdict == PictureDecoder::Outcome::Decoded && info->is_decompressor
        && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > PictureReader::kMaxJpegScans)
        verdict = PictureDecoder::Outcome::Failed;
    if (verdict == PictureDecoder::Outcome::Decoded)
        return;
    progress->stopped = verdict;
    jpegFailed(info);
}

// The smallest of libjpeg's scales (n/8) at which the picture still covers
// the size asked for.
int jpegScale(const QSize &full, const QSize &size)
{
    for (int n = 1; n < 8; ++n) {
        if ((qint64(full.width()) * n + 7) / 8 >= size.width() && (qint64(full.height()) * n + 7) / 8 >= size.height())
            return n;
    }
    return 8;
}

struct JpegJob
{
    const PictureReader::Prepared *prepared;
    jpeg_progress_mgr *progress;
    QSize size;
    QImage image;
    std::vector<quint32> converted;
    std::vector<JSAMPLE> row;
    std::unique_ptr<RowScaler> scaler;
};

// The decoding itself, apart so that libjpeg's jump back lands in a frame
// that holds nothing to destroy: everything lives in `job`.
bool runJpeg(jpeg_decompress_struct &info, JpegJob &job)
{
    if (setjmp(reinterpret_cast<JpegErrors *>(info.err)->jump) != 0)
        return false;
    jpeg_create_decompress(&info); // clears everything but the error handler
    info.progress = job.progress;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(job.prepared->bytes.constData()),
                 static_cast<unsigned long>(job.prepared->bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (QSize(int(info.image_width), int(info.image_height)) != job.prepared->size)
        return false;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    info.out_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_EXT_BGRA;
    info.scale_num = unsigned(jpegScale(job.prepared->size, job.size));
    info.scale_denom = 8;
    // libjpeg's buffers of the whole picture may take what was counted for
    // them, and a little more; beyond that it stops.
    info.mem->max_memory_to_use = long(std::min<qint64>(job.prepared->workingBytes + (16 << 20), 0x7fffffff));
    jpeg_calc_output_dimensions(&info);
    const int width = int(info.output_width), height = int(info.output_height);
    if (width < job.size.width() || height < job.size.height())
        return false;
    job.image = targetImage(job.size, false);
    if (job.image.isNull())
        return false;
    job.converted.resize(size_t(width));
    job.row.resize(size_t(width) * 4);
    job.scaler = std::make_unique<RowScaler>(width, height, job.image);
    if (!jpeg_start_decompress(&info))
        return false;
    if (int(info.output_components) != (cmyk ? 4 : grey ? 1 : 4))
        return false;
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {job.row.data()};
        (*info.progress->progress_monitor)(reinterpret_cast<j_common_ptr>(&info));
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            return false;
        const JSAMPLE *in = job.row.data();
        quint32 *out = job.converted.data();
        if (cmyk) {
            // As Qt reads it: the inverted CMYK Adobe's encoders write.
            for (int x = 0; x < width; ++x, in += 4) {
                const quint32 k = in[3];
                out[x] = kOpaqueBlack | (k * in[0] / 255) << 16 | (k * in[1] / 255) << 8 | (k * in[2] / 255);
            }
        } else if (grey) {
            for (int x = 0; x < width; ++x)
                out[x] = kOpaqueBlack | quint32(in[x]) << 16 | quint32(in[x]) << 8 | in[x];
        } else {
            std::memcpy(out, in, size_t(width) * 4);
        }
        job.scaler->addRow(out);
    }
    return true;
}

PictureDecoder::Result decodeJpeg(const PictureReader::Prepared &prepared, const QSize &size, const Watch &watch)
{
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.emit_message = jpegSaysNothing;
    JpegProgress progress{};
    progress.manager.progress_monitor = jpegProgress;
    progress.watch = &watch;
    progress.stopped = PictureDecoder::Outcome::Failed;
    JpegJob job;
    job.prepared = &prepared;
    job.size = size;
    job.progress = &progress.manager;
    const bool ok = runJpeg(info, job);
    jpeg_destroy_decompress(&info);
    if (!ok)
        return {QImage(), progress.stopped};
    return {std::move(job.image), PictureDecoder::Outcome::Decoded};
}

// ------------------------------------------------------------------- PNG

struct PngSource
{
    const uchar *data;
    size_t size;
    size_t at;
};

[[noreturn]] void pngFailed(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngSaysNothing(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, size_t count)
{
    auto *source = static_cast<PngSource *>(png_get_io_ptr(png));
    if (source->size - source->at < count)
        png_error(png, "cut short");
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
}

struct PngJob
{
    const PictureReader::Prepared *prepared;
    QSize size;
    const Watch *watch;
    PictureDecoder::Outcome stopped = PictureDecoder::Outcome::Failed;
    QImage image;
    std::vector<uchar> row;   // one row as libpng gives it
    std::vector<uchar> whole; // an interlaced picture, whole
    std::vector<quint32> converted;
    std::unique_ptr<RowScaler> scaler;
};

// One row of RGBA samples (8 or 16 bits, host order) to premultiplied
// pixels, as Qt converts what its reader gives.
void pngConvert(const uchar *in, quint32 *out, int width, bool sixteen, bool transparent)
{
    if (sixteen) {
        const auto *samples = reinterpret_cast<const quint16 *>(in);
        for (int x = 0; x < width; ++x, samples += 4) {
            const QRgba64 colour = QRgba64::fromRgba64(samples[0], samples[1], samples[2], samples[3]);
            out[x] = transparent ? colour.premultiplied().toArgb32() : colour.toArgb32();
        }
        return;
    }
    for (int x = 0; x < width; ++x, in += 4) {
        const QRgb colour = qRgba(in[0], in[1], in[2], in[3]);
        out[x] = transparent ? qPremultiply(colour) : colour | kOpaqueBlack;
    }
}

bool runPng(png_structp png, png_infop info, PngJob &job)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_read_info(png, info);
    const int width = int(png_get_image_width(png, info));
    const int height = int(png_get_image_height(png, info));
    if (QSize(width, height) != job.prepared->size)
        return false;
    const int colourType = png_get_color_type(png, info);
    const bool sixteen = png_get_bit_depth(png, info) == 16;
    const bool transparent = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    // Every picture as RGBA samples.
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, sixteen ? 0xffff : 0xff, PNG_FILLER_AFTER);
    if (sixteen)
        png_set_swap(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    if (rowBytes != size_t(width) * (sixteen ? 8 : 4))
        return false;
    job.image = targetImage(job.size, transparent);
    if (job.image.isNull())
        return false;
    job.converted.resize(size_t(width));
    job.scaler = std::make_unique<RowScaler>(width, height, job.image);
    const auto stop = [&job] {
        const PictureDecoder::Outcome verdict = job.watch->verdict();
        if (verdict == PictureDecoder::Outcome::Decoded)
            return false;
        job.stopped = verdict;
        return true;
    };
    if (passes == 1) {
        job.row.resize(rowBytes);
        for (int y = 0; y < height; ++y) {
            if (stop())
                return false;
            png_read_row(png, job.row.data(), nullptr);
            pngConvert(job.row.data(), job.converted.data(), width, sixteen, transparent);
            job.scaler->addRow(job.converted.data());
        }
        return true;
    }
    job.whole.assign(rowBytes * size_t(height), 0);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            if ((y & 63) == 0 && stop())
                return false;
            png_read_row(png, job.whole.data() + rowBytes * size_t(y), nullptr);
        }
    }
    for (int y = 0; y < height; ++y) {
        pngConvert(job.whole.data() + rowBytes * size_t(y), job.converted.data(), width, sixteen, transparent);
        job.scaler->addRow(job.converted.data());
    }
    return true;
}

PictureDecoder::Result decodePng(const PictureReader::Prepared &prepared, const QSize &size, const Watch &watch)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngSaysNothing);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return {};
    }
    PngSource source{reinterpret_cast<const uchar *>(prepared.bytes.constData()), size_t(prepared.bytes.size()), 0};
    png_set_read_fn(png, &source, pngRead);
    // Of the chunks libpng knows, it reads none that does not change the
    // pixels shown (the loader has left them out already; here they would
    // cost an inflation each, for text).
    static const png_byte kSkipped[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0"
                                       "sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt\0acTL\0fcTL\0fdAT";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, int(sizeof kSkipped / 5));
    PngJob job;
    job.prepared = &prepared;
    job.size = size;
    job.watch = &watch;
    const bool ok = runPng(png, info, job);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok)
        return {QImage(), job.stopped};
    return {std::move(job.image), PictureDecoder::Outcome::Decoded};
}

// ------------------------------------------------------------------- GIF
// The first frame, over the logical screen, as Qt's reader shows it: the
// screen starts in its background colour (clear with a transparent colour),
// the frame's
// pixels take the colours of its table (its own, else the screen's), the
// transparent colour its colour made clear, and an index past the table
// Qt's clear white.

constexpr QRgb kPastTheTable = 0x00ffffffu;

class GifCodes
{
public:
    GifCodes(const uchar *data, qsizetype size, qsizetype at)
        : m_data(data)
        , m_size(size)
        , m_block(at)
    {
    }
    // The next code of that many bits; -1 at the end of the data.
    int next(int bits)
    {
        while (m_bitCount < bits) {
            if (m_left == 0) {
                if (m_block >= m_size || m_data[m_block] == 0)
                    return -1;
                m_left = m_data[m_block];
                m_at = m_block + 1;
                m_block = m_at + m_left;
                if (m_block > m_size)
                    return -1;
            }
            m_bits |= quint32(m_data[m_at++]) << m_bitCount;
            m_bitCount += 8;
            --m_left;
        }
        const int code = int(m_bits & ((1u << bits) - 1));
        m_bits >>= bits;
        m_bitCount -= bits;
        return code;
    }

private:
    const uchar *m_data;
    qsizetype m_size;
    qsizetype m_block; // the length byte of the next sub-block
    qsizetype m_at = 0;
    int m_left = 0;
    quint32 m_bits = 0;
    int m_bitCount = 0;
};

PictureDecoder::Result decodeGif(const PictureReader::Prepared &prepared, const QSize &size, const Watch &watch)
{
    const auto *data = reinterpret_cast<const uchar *>(prepared.bytes.constData());
    const qsizetype length = prepared.bytes.size();
    if (length < 13)
        return {};
    const auto table = [](uchar flags) { return (flags & 0x80) ? 2 << (flags & 7) : 0; };
    const int screenColours = table(data[10]);
    const uchar *screenTable = data + 13;
    qsizetype at = 13 + 3 * qsizetype(screenColours);
    int transparentIndex = -1;
    // The blocks before the frame: extensions, the graphic control among them.
    while (at < length && data[at] == 0x21) {
        if (length - at < 3)
            return {};
        // The last graphic control before the frame is the frame's.
        if (data[at + 1] == 0xf9)
            transparentIndex = data[at + 2] >= 4 && length - at >= 8 && (data[at + 3] & 1) ? data[at + 6] : -1;
        at += 2;
        while (at < length && data[at] != 0)
            at += 1 + data[at];
        ++at;
    }
    if (at + 10 > length || data[at] != 0x2c)
        return {};
    const int left = data[at + 1] | data[at + 2] << 8, top = data[at + 3] | data[at + 4] << 8;
    const int frameWidth = data[at + 5] | data[at + 6] << 8, frameHeight = data[at + 7] | data[at + 8] << 8;
    const uchar flags = data[at + 9];
    const bool interlaced = flags & 0x40;
    const int localColours = table(flags);
    const uchar *colourTable = localColours ? data + at + 10 : screenColours ? screenTable : nullptr;
    const int colours = localColours ? localColours : screenColours;
    at += 10 + 3 * qsizetype(localColours);
    if (at >= length)
        return {};
    const int minimumCodeSize = data[at];
    if (minimumCodeSize < 1 || minimumCodeSize > 11)
        return {};

    const bool transparent = transparentIndex >= 0;
    QRgb palette[256];
    for (int i = 0; i < 256; ++i) {
        QRgb colour = kPastTheTable;
        if (i < colours && colourTable)
            colour = qRgb(colourTable[3 * i], colourTable[3 * i + 1], colourTable[3 * i + 2]);
        else if (!colourTable)
            colour = 0;
        if (i == transparentIndex)
            colour &= 0x00ffffffu;
        // In the picture's own form: premultiplied, or opaque.
        palette[i] = transparent ? qPremultiply(colour) : colour | kOpaqueBlack;
    }
    // Qt fills the screen with the background colour of the screen's
    // table, taken from the frame's table; clear where the frame has a
    // transparent colour, black without a screen's table.
    const quint32 background = transparent ? 0u : (data[10] & 0x80) ? palette[data[11]] : kOpaqueBlack;

    const QSize screen = prepared.size;
    QImage image = targetImage(size, transparent);
    if (image.isNull())
        return {};
    // The frame's rows as they come; an interlaced frame's rows come in
    // four passes, over the whole screen kept for them.
    std::vector<quint32> whole;
    std::vector<quint32> row;
    if (interlaced)
        whole.assign(size_t(screen.width()) * size_t(screen.height()), background);
    else
        row.assign(size_t(screen.width()), background);
    RowScaler scaler(screen.width(), screen.height(), image);
    int screenRow = 0; // rows handed to the scaler
    const auto emitRowsUpTo = [&](int end) {
        for (; screenRow < end && screenRow < screen.height(); ++screenRow) {
            std::fill(row.begin(), row.end(), background);
            scaler.addRow(row.data());
        }
    };

    // The frame's rows in the order they come.
    int pass = 0, frameRow = 0;
    const auto advance = [&] {
        if (!interlaced) {
            ++frameRow;
            return;
        }
        static const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
        frameRow += steps[pass];
        while (frameRow >= frameHeight && pass < 3) {
            ++pass;
            frameRow = starts[pass];
        }
    };
    // Pixels of the row under way.
    std::vector<quint32> frameLine(size_t(std::max(frameWidth, 1)), background);
    int x = 0;
    const qint64 pixels = qint64(frameWidth) * frameHeight;
    qint64 written = 0;
    const auto putRow = [&] {
        const int y = top + frameRow;
        if (y < screen.height()) {
            quint32 *target = interlaced ? whole.data() + size_t(y) * size_t(screen.width()) : nullptr;
            if (!interlaced) {
                emitRowsUpTo(y);
                std::fill(row.begin(), row.end(), background);
                target = row.data();
            }
            for (int i = 0; i < frameWidth && left + i < screen.width(); ++i)
                target[left + i] = frameLine[size_t(i)];
            if (!interlaced && screenRow == y) {
                scaler.addRow(row.data());
                ++screenRow;
            }
        }
        std::fill(frameLine.begin(), frameLine.end(), background);
    };

    GifCodes codes(data, length, at + 1);
    const int clear = 1 << minimumCodeSize, end = clear + 1;
    std::vector<quint16> prefix(4096), suffix(4096), stack;
    stack.reserve(4096);
    for (int i = 0; i < clear; ++i)
        suffix[size_t(i)] = quint16(i);
    int codeSize = minimumCodeSize + 1, next = clear + 2, previous = -1;
    PictureDecoder::Outcome stopped = PictureDecoder::Outcome::Decoded;
    const auto put = [&](int index) {
        frameLine[size_t(x)] = palette[index & 0xff];
        ++written;
        if (++x == frameWidth) {
            x = 0;
            putRow();
            advance();
            if ((written / frameWidth) % 64 == 0)
                stopped = watch.verdict();
        }
    };
    // Decoding stops once the frame is full, whatever codes follow.
    while (written < pixels && stopped == PictureDecoder::Outcome::Decoded) {
        const int code = codes.next(codeSize);
        if (code < 0 || code == end)
            break;
        if (code == clear) {
            codeSize = minimumCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (previous < 0) {
            if (code > clear)
                break; // nothing to refer to
            put(code);
            previous = code;
            continue;
        }
        // A code not yet in the table (as Qt takes any such) is the previous
        // string and that string's first pixel again.
        const bool unknown = code >= next;
        stack.clear();
        int c = unknown ? previous : code;
        while (c >= clear) {
            stack.push_back(suffix[size_t(c)]);
            c = prefix[size_t(c)];
        }
        stack.push_back(quint16(c)); // the string's first pixel
        if (next < 4096) {
            prefix[size_t(next)] = quint16(previous);
            suffix[size_t(next)] = quint16(c);
            ++next;
            if (next == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        previous = unknown ? next - 1 : code;
        for (auto p = stack.rbegin(); p != stack.rend() && written < pixels; ++p)
            put(*p);
        if (unknown && written < pixels)
            put(c);
    }
    if (stopped != PictureDecoder::Outcome::Decoded)
        return {QImage(), stopped};
    if (x > 0)
        putRow(); // a row cut short: what came of it shows
    if (interlaced) {
        for (int y = 0; y < screen.height(); ++y)
            scaler.addRow(whole.data() + size_t(y) * size_t(screen.width()));
    } else {
        emitRowsUpTo(screen.height());
    }
    return {std::move(image), PictureDecoder::Outcome::Decoded};
}

} // namespace

QSize PictureDecoder::scaledSize(const QSize &fullSize, const QSize &needed)
{
    if (needed.isEmpty() || fullSize.isEmpty())
        return fullSize;
    const double factor =
        std::max(double(needed.width()) / fullSize.width(), double(needed.height()) / fullSize.height());
    if (factor >= 1)
        return fullSize;
    const auto side = [factor](int full) { return std::clamp(int(std::ceil(full * factor)), 1, full); };
    return QSize(side(fullSize.width()), side(fullSize.height()));
}

qint64 PictureDecoder::workingBytes(const PictureReader::Prepared &prepared, const QSize &size)
{
    const qint64 width = prepared.size.width();
    // A few rows of the picture at full size, and the sums of one row of
    // the picture given.
    qint64 bytes = width * 8 * 4 + qint64(size.width()) * 36;
    if (prepared.format == "jpeg")
        bytes += prepared.workingBytes + width * 16 * 4;
    else if (prepared.interlaced)
        bytes += prepared.decodedBytes() * (prepared.format == "png" ? 2 : 1); // 16-bit samples at most
    return bytes;
}

PictureDecoder::Result PictureDecoder::decode(const PictureReader::Prepared &prepared, const QSize &size)
{
    return decode(prepared, size, Limits());
}

PictureDecoder::Result PictureDecoder::decode(const PictureReader::Prepared &prepared, const QSize &size,
                                              const Limits &limits)
{
    if (!prepared.isValid() || size.isEmpty() || size.width() > prepared.size.width()
        || size.height() > prepared.size.height())
        return {};
    const Watch watch(limits);
    if (prepared.format == "jpeg")
        return decodeJpeg(prepared, size, watch);
    if (prepared.format == "png")
        return decodePng(prepared, size, watch);
    if (prepared.format == "gif")
        return decodeGif(prepared, size, watch);
    return {};
}

} // namespace tide
