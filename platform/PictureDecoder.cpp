#include "platform/PictureDecoder.h"

#include "platform/SystemLibrary.h"

#include <QRgba64>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

// libjpeg's header needs FILE and size_t declared before it. libpng comes
// with Qt's own libraries and is linked; libjpeg and giflib are loaded when
// first used (SystemLibrary), their headers giving the functions' types.
#include <gif_lib.h>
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

// libjpeg's functions, from the library loaded the first time a JPEG is
// decoded: a start decodes none. The library stays loaded to the end of
// the process, also while a decoder left running at a quit is in it.
struct JpegLibrary
{
    decltype(&jpeg_std_error) stdError = nullptr;
    decltype(&jpeg_CreateDecompress) create = nullptr;
    decltype(&jpeg_destroy_decompress) destroy = nullptr;
    decltype(&jpeg_mem_src) memorySource = nullptr;
    decltype(&jpeg_read_header) readHeader = nullptr;
    decltype(&jpeg_calc_output_dimensions) outputDimensions = nullptr;
    decltype(&jpeg_start_decompress) start = nullptr;
    decltype(&jpeg_read_scanlines) readScanlines = nullptr;
    bool loaded = false;
};

const JpegLibrary &jpegLibrary()
{
    static const JpegLibrary loaded = [] {
        JpegLibrary j;
        SystemLibrary library("JPEG", QStringLiteral("jpeg"), TIDE_JPEG_SOVERSION);
        library.resolve(j.stdError, "jpeg_std_error");
        library.resolve(j.create, "jpeg_CreateDecompress");
        library.resolve(j.destroy, "jpeg_destroy_decompress");
        library.resolve(j.memorySource, "jpeg_mem_src");
        library.resolve(j.readHeader, "jpeg_read_header");
        library.resolve(j.outputDimensions, "jpeg_calc_output_dimensions");
        library.resolve(j.start, "jpeg_start_decompress");
        library.resolve(j.readScanlines, "jpeg_read_scanlines");
        j.loaded = library.complete();
        return j;
    }();
    return loaded;
}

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
    const JpegLibrary *library;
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
    const JpegLibrary &library = *job.library;
    library.create(&info, JPEG_LIB_VERSION, sizeof info); // clears everything but the error handler
    info.progress = job.progress;
    library.memorySource(&info, reinterpret_cast<const unsigned char *>(job.prepared->bytes.constData()),
                         static_cast<unsigned long>(job.prepared->bytes.size()));
    if (library.readHeader(&info, TRUE) != JPEG_HEADER_OK)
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
    library.outputDimensions(&info);
    const int width = int(info.output_width), height = int(info.output_height);
    if (width < job.size.width() || height < job.size.height())
        return false;
    job.image = targetImage(job.size, false);
    if (job.image.isNull())
        return false;
    job.converted.resize(size_t(width));
    job.row.resize(size_t(width) * 4);
    job.scaler = std::make_unique<RowScaler>(width, height, job.image);
    if (!library.start(&info))
        return false;
    if (int(info.output_components) != (cmyk ? 4 : grey ? 1 : 4))
        return false;
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {job.row.data()};
        (*info.progress->progress_monitor)(reinterpret_cast<j_common_ptr>(&info));
        if (library.readScanlines(&info, rows, 1) != 1)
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
    const JpegLibrary &library = jpegLibrary();
    if (!library.loaded)
        return {QImage(), PictureDecoder::Outcome::Unavailable};
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = library.stdError(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.emit_message = jpegSaysNothing;
    JpegProgress progress{};
    progress.manager.progress_monitor = jpegProgress;
    progress.watch = &watch;
    progress.stopped = PictureDecoder::Outcome::Failed;
    JpegJob job;
    job.library = &library;
    job.prepared = &prepared;
    job.size = size;
    job.progress = &progress.manager;
    const bool ok = runJpeg(info, job);
    library.destroy(&info);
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
// giflib reads the blocks and expands the codes; the first frame is placed
// here, over the logical screen, as Qt's reader shows it: the screen starts
// in its background colour (clear with a transparent colour), the frame's
// pixels take the colours of its table (its own, else the screen's), the
// transparent colour its colour made clear, and an index past the table
// Qt's clear white. Rows are taken one at a time, and the limits are looked
// at between rows and as the codes are read (a row's codes may be many:
// clear codes give no pixel). Once the frame's last row is taken nothing
// more is expanded, whatever codes follow.

constexpr QRgb kPastTheTable = 0x00ffffffu;

// giflib's functions, from the library loaded the first time a GIF is
// decoded: a start decodes none.
struct GifLibrary
{
    decltype(&DGifOpen) open = nullptr;
    decltype(&DGifCloseFile) close = nullptr;
    decltype(&DGifGetRecordType) recordType = nullptr;
    decltype(&DGifGetExtension) extension = nullptr;
    decltype(&DGifGetExtensionNext) extensionNext = nullptr;
    decltype(&DGifGetImageDesc) imageDesc = nullptr;
    decltype(&DGifGetLine) line = nullptr;
    bool loaded = false;
};

const GifLibrary &gifLibrary()
{
    static const GifLibrary loaded = [] {
        GifLibrary g;
        SystemLibrary library("GIF", QStringLiteral("gif"), TIDE_GIF_SOVERSION);
        library.resolve(g.open, "DGifOpen");
        library.resolve(g.close, "DGifCloseFile");
        library.resolve(g.recordType, "DGifGetRecordType");
        library.resolve(g.extension, "DGifGetExtension");
        library.resolve(g.extensionNext, "DGifGetExtensionNext");
        library.resolve(g.imageDesc, "DGifGetImageDesc");
        library.resolve(g.line, "DGifGetLine");
        g.loaded = library.complete();
        return g;
    }();
    return loaded;
}

// The bytes giflib reads, and the limits looked at as it reads them.
struct GifSource
{
    const uchar *data;
    qsizetype size;
    qsizetype at = 0;
    const Watch *watch;
    qsizetype unwatched = 0; // bytes read since the limits were last looked at
    PictureDecoder::Outcome stopped = PictureDecoder::Outcome::Decoded;
};

constexpr qsizetype kGifBytesBetweenLooks = 4096;

int gifRead(GifFileType *gif, GifByteType *out, int count)
{
    auto *source = static_cast<GifSource *>(gif->UserData);
    source->unwatched += count;
    if (source->unwatched >= kGifBytesBetweenLooks) {
        source->unwatched = 0;
        source->stopped = source->watch->verdict();
    }
    // Once stopped, the data end here: giflib fails at once.
    if (source->stopped != PictureDecoder::Outcome::Decoded || count <= 0)
        return 0;
    const int given = int(std::min<qsizetype>(count, source->size - source->at));
    std::memcpy(out, source->data + source->at, size_t(given));
    source->at += given;
    return given;
}

// One reading of the bytes by giflib, up to the first frame's rows.
class GifReading
{
public:
    GifReading(const GifLibrary &library, const QByteArray &bytes, const Watch &watch)
        : m_library(library)
        , m_source{reinterpret_cast<const uchar *>(bytes.constData()), bytes.size(), 0, &watch}
    {
    }
    ~GifReading()
    {
        if (m_gif) {
            int error = 0;
            m_library.close(m_gif, &error);
        }
    }
    GifReading(const GifReading &) = delete;
    GifReading &operator=(const GifReading &) = delete;

    // Reads the screen and the blocks before the first frame, and that
    // frame's descriptor; false when they do not read so.
    bool open()
    {
        int error = 0;
        m_gif = m_library.open(&m_source, gifRead, &error);
        if (!m_gif)
            return false;
        while (true) {
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            if (m_library.recordType(m_gif, &type) != GIF_OK)
                return false;
            if (type == IMAGE_DESC_RECORD_TYPE)
                return m_library.imageDesc(m_gif) == GIF_OK;
            if (type != EXTENSION_RECORD_TYPE)
                return false; // the end, before any frame
            int code = 0;
            GifByteType *block = nullptr;
            if (m_library.extension(m_gif, &code, &block) != GIF_OK)
                return false;
            // The last graphic control before the frame is the frame's: its
            // first block holds the flags (bit 0: a transparent colour) and,
            // fourth, that colour.
            if (code == GRAPHICS_EXT_FUNC_CODE)
                m_transparentIndex = block && block[0] >= 4 && (block[1] & 1) ? block[4] : -1;
            while (block) {
                if (m_library.extensionNext(m_gif, &block) != GIF_OK)
                    return false;
            }
        }
    }
    // The next pixels of the frame, in the order they come.
    bool read(GifPixelType *pixels, int count) { return m_library.line(m_gif, pixels, count) == GIF_OK; }

    const GifFileType &file() const { return *m_gif; }
    int transparentIndex() const { return m_transparentIndex; }
    PictureDecoder::Outcome stopped() const { return m_source.stopped; }

private:
    const GifLibrary &m_library;
    GifSource m_source;
    GifFileType *m_gif = nullptr;
    int m_transparentIndex = -1;
};

// The rows of a frame in the order they come: an interlaced frame's in four
// passes (every eighth from 0, every eighth from 4, every fourth from 2,
// every second from 1).
std::vector<int> gifRowOrder(int height, bool interlaced)
{
    std::vector<int> rows;
    rows.reserve(size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    static const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = starts[pass]; y < height; y += steps[pass])
            rows.push_back(y);
    }
    return rows;
}

// The pixels of the frame's row `row` (in the order rows come) that a
// reading that failed within that row gave before it failed: giflib says
// only that the row failed, so a second reading takes the rows before it
// and then that row a pixel at a time. Qt's reader shows a row cut short
// as far as it came.
int gifPixelsBeforeTheFault(const GifLibrary &library, const QByteArray &bytes, const Watch &watch, int row,
                            GifPixelType *line, int width)
{
    GifReading again(library, bytes, watch);
    if (!again.open())
        return 0;
    std::vector<GifPixelType> skipped(static_cast<size_t>(width));
    for (int y = 0; y < row; ++y) {
        if (watch.verdict() != PictureDecoder::Outcome::Decoded || !again.read(skipped.data(), width))
            return 0;
    }
    int pixels = 0;
    while (pixels < width && again.read(line + pixels, 1))
        ++pixels;
    return pixels;
}

// The colours of the first frame's indices, in the picture's own form
// (premultiplied, or opaque), and the screen's background.
struct GifColours
{
    QRgb palette[256];
    quint32 background;
    bool transparent;
};

GifColours gifColours(const GifFileType &gif, int transparentIndex)
{
    GifColours colours;
    const ColorMapObject *table = gif.Image.ColorMap ? gif.Image.ColorMap : gif.SColorMap;
    const int count = table ? table->ColorCount : 0;
    colours.transparent = transparentIndex >= 0;
    for (int i = 0; i < 256; ++i) {
        QRgb colour = kPastTheTable;
        if (i < count)
            colour = qRgb(table->Colors[i].Red, table->Colors[i].Green, table->Colors[i].Blue);
        else if (!table)
            colour = 0;
        if (i == transparentIndex)
            colour &= 0x00ffffffu;
        colours.palette[i] = colours.transparent ? qPremultiply(colour) : colour | kOpaqueBlack;
    }
    // Qt fills the screen with the background colour of the screen's
    // table, taken from the frame's table; clear where the frame has a
    // transparent colour, black without a screen's table.
    colours.background = colours.transparent ? 0u
        : gif.SColorMap                      ? colours.palette[gif.SBackGroundColor & 0xff]
                                             : kOpaqueBlack;
    return colours;
}

// The logical screen as the frame's rows are placed on it, handed to the
// scaler top to bottom: each screen row as it is made, or, for an
// interlaced frame whose rows come in passes, the whole screen at the end.
class GifScreen
{
public:
    GifScreen(const QSize &screen, const GifFileType &gif, const GifColours &colours, RowScaler &scaler)
        : m_screen(screen)
        , m_left(gif.Image.Left)
        , m_top(gif.Image.Top)
        , m_interlaced(gif.Image.Interlace)
        , m_colours(colours)
        , m_scaler(scaler)
    {
        if (m_interlaced)
            m_whole.assign(size_t(screen.width()) * size_t(screen.height()), colours.background);
        else
            m_row.assign(size_t(screen.width()), colours.background);
    }
    // Whether the frame's row y lies below the screen, where it never shows.
    bool below(int y) const { return m_top + y >= m_screen.height(); }
    // The frame's row y, of which `pixels` came, onto the screen.
    void place(int y, const GifPixelType *line, int pixels)
    {
        const int at = m_top + y;
        if (at >= m_screen.height())
            return;
        quint32 *target = m_interlaced ? m_whole.data() + size_t(at) * size_t(m_screen.width()) : m_row.data();
        if (!m_interlaced) {
            backgroundRowsUpTo(at);
            std::fill(m_row.begin(), m_row.end(), m_colours.background);
        }
        for (int i = 0; i < pixels && m_left + i < m_screen.width(); ++i)
            target[m_left + i] = m_colours.palette[line[i]];
        if (!m_interlaced) {
            m_scaler.addRow(m_row.data());
            ++m_screenRow;
        }
    }
    // The rest of the screen to the scaler.
    void finish()
    {
        if (!m_interlaced) {
            backgroundRowsUpTo(m_screen.height());
            return;
        }
        for (int y = 0; y < m_screen.height(); ++y)
            m_scaler.addRow(m_whole.data() + size_t(y) * size_t(m_screen.width()));
    }

private:
    void backgroundRowsUpTo(int end)
    {
        std::fill(m_row.begin(), m_row.end(), m_colours.background);
        for (; m_screenRow < end && m_screenRow < m_screen.height(); ++m_screenRow)
            m_scaler.addRow(m_row.data());
    }

    QSize m_screen;
    int m_left, m_top;
    bool m_interlaced;
    const GifColours &m_colours;
    RowScaler &m_scaler;
    std::vector<quint32> m_whole;
    std::vector<quint32> m_row;
    int m_screenRow = 0; // rows handed to the scaler
};

PictureDecoder::Result decodeGif(const PictureReader::Prepared &prepared, const QSize &size, const Watch &watch)
{
    const GifLibrary &library = gifLibrary();
    if (!library.loaded)
        return {QImage(), PictureDecoder::Outcome::Unavailable};
    GifReading reading(library, prepared.bytes, watch);
    if (!reading.open())
        return {QImage(),
                reading.stopped() != PictureDecoder::Outcome::Decoded ? reading.stopped()
                                                                      : PictureDecoder::Outcome::Failed};
    const GifFileType &gif = reading.file();
    const int frameWidth = gif.Image.Width, frameHeight = gif.Image.Height;
    const bool interlaced = gif.Image.Interlace;
    const GifColours colours = gifColours(gif, reading.transparentIndex());
    QImage image = targetImage(size, colours.transparent);
    if (image.isNull())
        return {};
    RowScaler scaler(prepared.size.width(), prepared.size.height(), image);
    GifScreen screen(prepared.size, gif, colours, scaler);

    std::vector<GifPixelType> line(size_t(std::max(frameWidth, 1)));
    const std::vector<int> order = gifRowOrder(frameWidth > 0 ? frameHeight : 0, interlaced);
    for (size_t k = 0; k < order.size(); ++k) {
        const int y = order[k];
        if (!interlaced && screen.below(y))
            break;
        PictureDecoder::Outcome verdict = watch.verdict();
        if (verdict != PictureDecoder::Outcome::Decoded)
            return {QImage(), verdict};
        if (reading.read(line.data(), frameWidth)) {
            screen.place(y, line.data(), frameWidth);
            continue;
        }
        if (reading.stopped() != PictureDecoder::Outcome::Decoded)
            return {QImage(), reading.stopped()};
        // The codes fail within this row: what came of it shows, and the
        // rows after it keep the background.
        const int pixels = gifPixelsBeforeTheFault(library, prepared.bytes, watch, int(k), line.data(), frameWidth);
        verdict = watch.verdict();
        if (verdict != PictureDecoder::Outcome::Decoded)
            return {QImage(), verdict};
        screen.place(y, line.data(), pixels);
        break;
    }
    screen.finish();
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
