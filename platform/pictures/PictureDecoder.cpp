#include "platform/pictures/PictureDecoder.h"

#include "platform/threads/SystemLibrary.h"
#include "platform/ui/AreaScaler.h"

#include <QRgba64>
#include <QSysInfo>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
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
// start, and the caller's flag. Reading the processor time is a system
// call, about a microsecond: it is read once per kWorkBetweenLooks of work
// (pixels, about), a fraction of a millisecond of decoding, so that the
// watch costs a decode well under a hundredth of its time.
class Watch
{
public:
    static constexpr qint64 kWorkBetweenLooks = 1 << 18;

    explicit Watch(const PictureDecoder::Limits &limits)
        : m_limits(limits)
        , m_start(cpuNs())
    {
    }
    // Why the work must stop now, after `work` more of it; Decoded when it
    // may go on.
    PictureDecoder::Outcome after(qint64 work) const
    {
        if (m_limits.cancelled && m_limits.cancelled->load(std::memory_order_relaxed))
            return PictureDecoder::Outcome::Cancelled;
        m_unwatched += work;
        if (m_unwatched < kWorkBetweenLooks)
            return PictureDecoder::Outcome::Decoded;
        m_unwatched = 0;
        return verdict();
    }
    // The same, looking at the processor time now.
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
    mutable qint64 m_unwatched = 0;
};

// Where a decoder's rows go: the picture of the size asked for, in the
// orientation it shows in. Rows of premultiplied pixels come top to bottom
// as the file codes them, at the coded size; they are averaged down
// (AreaScaler) to the coded size of the picture asked for and placed,
// turned and mirrored as the orientation says. A picture of the file's own
// size, upright, takes rows straight into its memory (direct()).
class Output
{
public:
    // `whole`: the size of the picture the rows were halved from (a JPEG
    // that libjpeg halves), or `coded` itself.
    Output(const QSize &coded, const QSize &size, int orientation, bool transparent, const QSize &whole)
        : m_orientation(orientation)
        , m_target(orientation >= 5 ? size.transposed() : size)
        , m_scaler(coded, m_target, 4, whole)
    {
        image = QImage(size, transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
    bool isNull() const { return image.isNull(); }
    // Whether rows may be written straight into the picture (row()).
    bool direct() const { return m_scaler.passesRowsThrough() && m_orientation == 1; }
    quint32 *row(int y) { return reinterpret_cast<quint32 *>(image.scanLine(y)); }
    // The next row at the coded size.
    void addRow(const quint32 *pixels)
    {
        const uchar *done = m_scaler.addRow(reinterpret_cast<const uchar *>(pixels));
        if (!done)
            return;
        place(reinterpret_cast<const quint32 *>(done), m_placed++);
    }

    QImage image;

private:
    // Row y of the picture at its coded size to where it shows.
    void place(const quint32 *pixels, int y)
    {
        const int width = m_target.width(), height = m_target.height();
        if (y >= height)
            return;
        const qsizetype stride = image.bytesPerLine() / 4;
        auto *bits = reinterpret_cast<quint32 *>(image.bits());
        switch (m_orientation) {
        case 2: // mirrored
            for (int x = 0; x < width; ++x)
                bits[y * stride + (width - 1 - x)] = pixels[x];
            return;
        case 3: // turned a half
            for (int x = 0; x < width; ++x)
                bits[(height - 1 - y) * stride + (width - 1 - x)] = pixels[x];
            return;
        case 4: // upside down
            std::memcpy(bits + (height - 1 - y) * stride, pixels, size_t(width) * 4);
            return;
        case 5: // across the diagonal
            for (int x = 0; x < width; ++x)
                bits[x * stride + y] = pixels[x];
            return;
        case 6: // turned a quarter clockwise
            for (int x = 0; x < width; ++x)
                bits[x * stride + (height - 1 - y)] = pixels[x];
            return;
        case 7: // across the other diagonal
            for (int x = 0; x < width; ++x)
                bits[(width - 1 - x) * stride + (height - 1 - y)] = pixels[x];
            return;
        case 8: // turned a quarter anticlockwise
            for (int x = 0; x < width; ++x)
                bits[(width - 1 - x) * stride + y] = pixels[x];
            return;
        default:
            std::memcpy(bits + y * stride, pixels, size_t(width) * 4);
        }
    }

    int m_orientation;
    QSize m_target; // the picture asked for, at its coded size
    AreaScaler m_scaler;
    int m_placed = 0;
};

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

// Called by libjpeg for every row of blocks of every scan and every row it
// gives: gives up past the limits and past the scans a picture may have.
void jpegProgress(j_common_ptr info)
{
    auto *progress = reinterpret_cast<JpegProgress *>(info->progress);
    const auto *decompress = reinterpret_cast<j_decompress_ptr>(info);
    PictureDecoder::Outcome verdict = progress->watch->after(qint64(decompress->image_width) * 8);
    if (verdict == PictureDecoder::Outcome::Decoded && decompress->input_scan_number > PictureReader::kMaxJpegScans)
        verdict = PictureDecoder::Outcome::Failed;
    if (verdict == PictureDecoder::Outcome::Decoded)
        return;
    progress->stopped = verdict;
    jpegFailed(info);
}

// The scale (n/8) libjpeg decodes at before the picture is averaged down:
// half, when the picture asked for is an eighth of the whole or less, else
// the whole. libjpeg scales in its coefficients, which blurs otherwise than
// an average of areas does: its other scales leave a picture of fine
// detail several levels off the exact averages; at half, the averaging of
// four of its pixels or more into each takes that out. An odd side comes
// out rounded up, its last pixel one of the whole's (the block's padding
// repeats it): the averaging weighs it half (AreaScaler's whole).
int jpegScale(const QSize &full, const QSize &size)
{
    const bool eighth = qint64(size.width()) * 8 <= full.width() && qint64(size.height()) * 8 <= full.height();
    return eighth ? 4 : 8;
}

struct JpegJob
{
    const JpegLibrary *library;
    const PictureReader::Prepared *prepared;
    jpeg_progress_mgr *progress;
    QSize size;
    std::optional<Output> output;
    std::vector<quint32> converted;
    std::vector<JSAMPLE> row;
};

// One row as libjpeg gives it (BGRA, CMYK or grey) to opaque pixels.
void jpegConvert(const JSAMPLE *in, quint32 *out, int width, J_COLOR_SPACE space)
{
    if (space == JCS_CMYK) {
        // As Qt reads it: the inverted CMYK Adobe's encoders write.
        for (int x = 0; x < width; ++x, in += 4) {
            const quint32 k = in[3];
            out[x] = kOpaqueBlack | (k * in[0] / 255) << 16 | (k * in[1] / 255) << 8 | (k * in[2] / 255);
        }
    } else if (space == JCS_GRAYSCALE) {
        for (int x = 0; x < width; ++x)
            out[x] = kOpaqueBlack | quint32(in[x]) << 16 | quint32(in[x]) << 8 | in[x];
    } else {
        std::memcpy(out, in, size_t(width) * 4);
    }
}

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
    const QSize coded = job.prepared->codedSize();
    if (QSize(int(info.image_width), int(info.image_height)) != coded)
        return false;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    info.out_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_EXT_BGRA;
    const QSize codedTarget = job.prepared->orientation >= 5 ? job.size.transposed() : job.size;
    info.scale_num = unsigned(jpegScale(coded, codedTarget));
    info.scale_denom = 8;
    // libjpeg's buffers of the whole picture may take what was counted for
    // them, and a little more; beyond that it stops.
    info.mem->max_memory_to_use = long(std::min<qint64>(job.prepared->workingBytes + (16 << 20), 0x7fffffff));
    library.outputDimensions(&info);
    const int width = int(info.output_width), height = int(info.output_height);
    if (width < codedTarget.width() || height < codedTarget.height())
        return false;
    // At half, libjpeg rounds an odd side up: its last pixel stands for one
    // of the whole's, and weighs half in the averages.
    job.output.emplace(QSize(width, height), job.size, job.prepared->orientation, false, coded);
    if (job.output->isNull())
        return false;
    Output &output = *job.output;
    const bool direct = output.direct() && !cmyk && !grey;
    if (!direct) {
        job.converted.resize(size_t(width));
        job.row.resize(size_t(width) * 4);
    }
    if (!library.start(&info))
        return false;
    if (int(info.output_components) != (cmyk ? 4 : grey ? 1 : 4))
        return false;
    while (info.output_scanline < info.output_height) {
        (*info.progress->progress_monitor)(reinterpret_cast<j_common_ptr>(&info));
        if (direct) {
            // Straight into the picture, as many rows at once as libjpeg
            // gives.
            JSAMPROW rows[8];
            const int first = int(info.output_scanline);
            const int count = std::min(8, height - first);
            for (int k = 0; k < count; ++k)
                rows[k] = reinterpret_cast<JSAMPROW>(output.row(first + k));
            if (library.readScanlines(&info, rows, JDIMENSION(count)) == 0)
                return false;
            continue;
        }
        JSAMPROW rows[1] = {job.row.data()};
        if (library.readScanlines(&info, rows, 1) != 1)
            return false;
        jpegConvert(job.row.data(), job.converted.data(), width, cmyk ? JCS_CMYK : info.out_color_space);
        output.addRow(job.converted.data());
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
    bool ok = false;
    try {
        ok = runJpeg(info, job);
    } catch (const std::bad_alloc &) {
        library.destroy(&info);
        throw;
    }
    library.destroy(&info);
    if (!ok)
        return {QImage(), progress.stopped};
    return {std::move(job.output->image), PictureDecoder::Outcome::Decoded};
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
    std::optional<Output> output;
    std::vector<quint32> row;   // one row as libpng gives it
    std::vector<quint32> whole; // an interlaced picture, whole, when it is not read into its own memory
    std::vector<quint32> converted;
};

// A row of 8-bit pixels as libpng gives them here (Qt's ARGB32 in memory),
// premultiplied in place, as Qt converts what its reader gives.
void pngPremultiply(quint32 *row, int width)
{
    // Without a branch, a loop the compiler makes wide (opaque and clear
    // pixels come out as they are).
    for (int x = 0; x < width; ++x)
        row[x] = qPremultiply(row[x]);
}

// One row of 16-bit RGBA samples (host order) to pixels, premultiplied when
// transparent, as Qt reduces and converts what its reader gives.
void pngConvert16(const quint32 *in, quint32 *out, int width, bool transparent)
{
    const auto *samples = reinterpret_cast<const quint16 *>(in);
    for (int x = 0; x < width; ++x, samples += 4) {
        const QRgba64 colour = QRgba64::fromRgba64(samples[0], samples[1], samples[2], samples[3]);
        out[x] = transparent ? colour.premultiplied().toArgb32() : colour.toArgb32();
    }
}

// The pixels of a palette's indices, or of grey levels, in the picture's
// own form, as Qt converts them: an index past the palette is black,
// clear where the picture may be transparent.
void pngColourTable(png_structp png, png_infop info, bool palette, bool transparent, quint32 *table)
{
    if (!palette) {
        for (quint32 level = 0; level < 256; ++level)
            table[level] = kOpaqueBlack | level * 0x010101u;
        return;
    }
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_get_tRNS(png, info, &alphas, &alphaCount, nullptr);
    for (int i = 0; i < 256; ++i) {
        if (i >= count) {
            table[i] = transparent ? 0 : kOpaqueBlack;
            continue;
        }
        const QRgb colour = qRgba(colours[i].red, colours[i].green, colours[i].blue, i < alphaCount ? alphas[i] : 255);
        table[i] = transparent ? qPremultiply(colour) : colour;
    }
}

// How libpng is asked to give a picture's rows, and what they then hold.
struct PngRows
{
    bool sixteen;     // RGBA samples of 16 bits, host order
    bool transparent; // the picture may be transparent
    bool indexed;     // a byte a pixel, looked up in `table`
    bool grey;        // of those, grey levels
    size_t bytes;     // of a row
    int passes;       // 7 when interlaced
    quint32 table[256];
};

// A palette's indices, or grey levels without transparency, come a byte
// each and are looked up in a table of their pixels; every other picture
// as RGBA samples: 16-bit ones in host order, 8-bit ones in the order of
// Qt's ARGB32 in memory. libpng reports a fault by its jump.
PngRows pngAskForRows(png_structp png, png_infop info)
{
    PngRows rows;
    const int colourType = png_get_color_type(png, info);
    rows.sixteen = png_get_bit_depth(png, info) == 16;
    rows.transparent = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    const bool palette = colourType == PNG_COLOR_TYPE_PALETTE;
    rows.grey = colourType == PNG_COLOR_TYPE_GRAY && !rows.sixteen && !rows.transparent;
    rows.indexed = palette || rows.grey;
    if (rows.indexed) {
        pngColourTable(png, info, palette, rows.transparent, rows.table);
        if (palette)
            png_set_packing(png);
        else
            png_set_expand_gray_1_2_4_to_8(png);
    } else {
        png_set_expand(png);
        png_set_gray_to_rgb(png);
        if (rows.sixteen) {
            if (!rows.transparent)
                png_set_filler(png, 0xffff, PNG_FILLER_AFTER);
            png_set_swap(png);
        } else if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            png_set_bgr(png);
            if (!rows.transparent)
                png_set_filler(png, 0xff, PNG_FILLER_AFTER);
        } else {
            png_set_swap_alpha(png);
            if (!rows.transparent)
                png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
        }
    }
    rows.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    rows.bytes = png_get_rowbytes(png, info);
    return rows;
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
    const PngRows rows = pngAskForRows(png, info);
    const bool sixteen = rows.sixteen, transparent = rows.transparent, indexed = rows.indexed;
    const size_t rowBytes = rows.bytes;
    const int passes = rows.passes;
    const quint32 *table = rows.table;
    if (sixteen != job.prepared->sixteenBit || rowBytes != size_t(width) * (indexed ? 1 : sixteen ? 8 : 4))
        return false;
    job.output.emplace(QSize(width, height), job.size, 1, transparent, QSize(width, height));
    if (job.output->isNull())
        return false;
    Output &output = *job.output;
    const bool direct = output.direct() && !sixteen;
    const auto stop = [&job, width] {
        const PictureDecoder::Outcome verdict = job.watch->after(width);
        if (verdict == PictureDecoder::Outcome::Decoded)
            return false;
        job.stopped = verdict;
        return true;
    };
    // A row as libpng gave it to pixels: into the picture's own row when
    // direct (where an 8-bit row of samples already is), else to the
    // output.
    job.converted.resize(size_t(width));
    const auto add = [&](void *row, int y) {
        quint32 *pixels = direct ? output.row(y) : job.converted.data();
        if (rows.grey) {
            // The table's pixels, worked out: a loop the compiler makes wide.
            const auto *in = static_cast<const uchar *>(row);
            for (int x = 0; x < width; ++x)
                pixels[x] = kOpaqueBlack | quint32(in[x]) * 0x010101u;
        } else if (indexed) {
            const auto *in = static_cast<const uchar *>(row);
            for (int x = 0; x < width; ++x)
                pixels[x] = table[in[x]];
        } else if (sixteen) {
            pngConvert16(static_cast<const quint32 *>(row), pixels, width, transparent);
        } else {
            pixels = static_cast<quint32 *>(row);
            if (transparent)
                pngPremultiply(pixels, width);
        }
        if (!direct)
            output.addRow(pixels);
    };
    // Where libpng writes row y: the picture's own row, when it takes the
    // samples as they come.
    const bool intoPicture = direct && !indexed;
    if (passes == 1) {
        job.row.resize(rowBytes / 4 + 1);
        for (int y = 0; y < height; ++y) {
            if (stop())
                return false;
            void *row = intoPicture ? static_cast<void *>(output.row(y)) : job.row.data();
            png_read_row(png, static_cast<png_bytep>(row), nullptr);
            add(row, y);
        }
        return true;
    }
    // Interlaced: every pass fills in its pixels of the rows, in the
    // picture's own memory or in a buffer of the whole picture.
    const size_t rowWords = (rowBytes + 3) / 4;
    if (!intoPicture)
        job.whole.assign(rowWords * size_t(height), 0);
    const auto rowOf = [&](int y) -> void * {
        return intoPicture ? static_cast<void *>(output.row(y)) : job.whole.data() + rowWords * size_t(y);
    };
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            if (stop())
                return false;
            png_read_row(png, static_cast<png_bytep>(rowOf(y)), nullptr);
        }
    }
    for (int y = 0; y < height; ++y)
        add(rowOf(y), y);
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
    bool ok = false;
    try {
        ok = runPng(png, info, job);
    } catch (const std::bad_alloc &) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok)
        return {QImage(), job.stopped};
    return {std::move(job.output->image), PictureDecoder::Outcome::Decoded};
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
    PictureDecoder::Outcome stopped = PictureDecoder::Outcome::Decoded;
};

// The work a byte of codes stands for, to the watch: codes give a few
// pixels each, a clear code none but a fresh table.
constexpr qint64 kGifWorkPerByte = 16;

int gifRead(GifFileType *gif, GifByteType *out, int count)
{
    auto *source = static_cast<GifSource *>(gif->UserData);
    if (source->stopped == PictureDecoder::Outcome::Decoded)
        source->stopped = source->watch->after(qint64(std::max(count, 0)) * kGifWorkPerByte);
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
// output top to bottom: each screen row as it is made, or, for an
// interlaced frame whose rows come in passes, the whole screen at the end.
// A screen of the size asked for takes the rows in its own memory.
class GifScreen
{
public:
    GifScreen(const QSize &screen, const GifFileType &gif, const GifColours &colours, Output &output)
        : m_screen(screen)
        , m_left(gif.Image.Left)
        , m_top(gif.Image.Top)
        , m_interlaced(gif.Image.Interlace)
        , m_direct(output.direct())
        , m_colours(colours)
        , m_output(output)
    {
        if (m_direct && m_interlaced)
            m_placed.assign(size_t(screen.height()), false);
        else if (m_interlaced)
            m_whole.assign(size_t(screen.width()) * size_t(screen.height()), colours.background);
        else if (!m_direct)
            m_row.assign(size_t(screen.width()), colours.background);
    }
    // The frame's row y, of which `pixels` came, onto the screen: the
    // background on either side of them.
    void place(int y, const GifPixelType *line, int pixels)
    {
        const int at = m_top + y;
        if (at >= m_screen.height())
            return;
        if (!m_interlaced)
            backgroundRowsUpTo(at);
        quint32 *target = rowOfScreen(at);
        const int width = m_screen.width();
        const int from = std::min(m_left, width), to = int(std::min<qint64>(qint64(m_left) + pixels, width));
        std::fill(target, target + from, m_colours.background);
        const QRgb *palette = m_colours.palette;
        for (int x = from; x < to; ++x)
            target[x] = palette[line[x - m_left]];
        std::fill(target + std::max(from, to), target + width, m_colours.background);
        if (m_interlaced) {
            if (m_direct)
                m_placed[size_t(at)] = true;
            return;
        }
        if (!m_direct)
            m_output.addRow(target);
        ++m_screenRow;
    }
    // The rest of the screen to the output.
    void finish()
    {
        if (!m_interlaced) {
            backgroundRowsUpTo(m_screen.height());
        } else if (m_direct) {
            for (int y = 0; y < m_screen.height(); ++y) {
                if (!m_placed[size_t(y)])
                    std::fill_n(m_output.row(y), m_screen.width(), m_colours.background);
            }
        } else {
            for (int y = 0; y < m_screen.height(); ++y)
                m_output.addRow(m_whole.data() + size_t(y) * size_t(m_screen.width()));
        }
    }

private:
    quint32 *rowOfScreen(int y)
    {
        if (m_direct)
            return m_output.row(y);
        return m_interlaced ? m_whole.data() + size_t(y) * size_t(m_screen.width()) : m_row.data();
    }
    // Screen rows of the background alone, of a frame not interlaced.
    void backgroundRowsUpTo(int end)
    {
        for (; m_screenRow < end && m_screenRow < m_screen.height(); ++m_screenRow) {
            quint32 *target = rowOfScreen(m_screenRow);
            std::fill_n(target, m_screen.width(), m_colours.background);
            if (!m_direct)
                m_output.addRow(target);
        }
    }

    QSize m_screen;
    int m_left, m_top;
    bool m_interlaced;
    bool m_direct;
    const GifColours &m_colours;
    Output &m_output;
    std::vector<quint32> m_whole;
    std::vector<quint32> m_row;
    std::vector<bool> m_placed; // the rows of an interlaced frame placed straight into the picture
    int m_screenRow = 0;        // screen rows done, of a frame not interlaced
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
    Output output(prepared.size, size, 1, colours.transparent, prepared.size);
    if (output.isNull())
        return {};
    GifScreen screen(prepared.size, gif, colours, output);

    // The rows up to the last that shows: those below the screen never do,
    // and of an interlaced frame's later passes only the first rows.
    std::vector<GifPixelType> line(size_t(std::max(frameWidth, 1)));
    const std::vector<int> order = gifRowOrder(frameWidth > 0 ? frameHeight : 0, interlaced);
    const int rows =
        PictureReader::gifRowsRead(gif.Image.Top, frameWidth > 0 ? frameHeight : 0, prepared.size.height(), interlaced);
    for (int k = 0; k < rows; ++k) {
        const int y = order[size_t(k)];
        PictureDecoder::Outcome verdict = watch.after(frameWidth);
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
        const int pixels = gifPixelsBeforeTheFault(library, prepared.bytes, watch, k, line.data(), frameWidth);
        verdict = watch.verdict();
        if (verdict != PictureDecoder::Outcome::Decoded)
            return {QImage(), verdict};
        screen.place(y, line.data(), pixels);
        break;
    }
    screen.finish();
    return {std::move(output.image), PictureDecoder::Outcome::Decoded};
}

} // namespace

qint64 PictureDecoder::workingBytes(const PictureReader::Prepared &prepared, const QSize &size)
{
    const qint64 width = prepared.size.width();
    const qint64 pixels = qint64(prepared.size.width()) * prepared.size.height();
    const bool whole = size == prepared.size && prepared.orientation == 1;
    // A few rows of the picture at full size, and the averaging down: the
    // weights of the columns and the sums of two rows of the picture given.
    qint64 bytes = width * 8 * 4;
    if (!whole)
        bytes += width * 16 + qint64(size.width()) * 112;
    if (prepared.format == "jpeg")
        bytes += prepared.workingBytes + width * 16 * 4;
    else if (prepared.interlaced && prepared.sixteenBit)
        bytes += pixels * 8; // every 16-bit sample, till the last pass
    else if (prepared.interlaced && !whole)
        bytes += pixels * 4; // every pixel at full size, till the last pass
    else if (prepared.interlaced && prepared.format == "png")
        bytes += pixels; // a palette's indices or grey levels, till the last pass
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
    // Memory the decoder's own buffers cannot have fails this picture
    // alone; what the libraries cannot have, they report as a failure.
    try {
        if (prepared.format == "jpeg")
            return decodeJpeg(prepared, size, watch);
        if (prepared.format == "png")
            return decodePng(prepared, size, watch);
        if (prepared.format == "gif")
            return decodeGif(prepared, size, watch);
    } catch (const std::bad_alloc &) {
        return {QImage(), Outcome::OutOfMemory};
    }
    return {};
}

} // namespace tide
