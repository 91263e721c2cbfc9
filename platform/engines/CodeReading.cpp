/*
 * Turns a QImage into the request the code reader takes, and its answer back into texts.
 * makeRequest writes the header, then one grey byte per pixel of the reading size, each row made
 * by greyRow. When the picture is larger than kMaxPixels, rows are fed one by one through an
 * AreaScaler and its finished rows are copied out. answerTexts turns each text of the answer from
 * UTF-8 into a QString.
 */
#include "platform/engines/CodeReading.h"

#include "platform/engines/CodeReaderFraming.h"
#include "platform/ui/AreaScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tide {

namespace {

using namespace codereader;

// One row of the picture in grey, over white where the picture is clear.
void greyRow(const QImage &image, int y, uchar *row)
{
    // Each case writes exactly width bytes into row.
    const int width = image.width();
    const uchar *line = image.constScanLine(y);
    // The grey is taken from premultiplied colour, so adding 255 - alpha lays it over white: alpha
    // 0 gives 255, and grey 100 at alpha 128 gives min(255, 227) = 227.
    const auto put = [](int grey, int alpha) { return uchar(std::min(255, grey + 255 - alpha)); };
    switch (image.format()) {
    case QImage::Format_Grayscale8:
        std::copy_n(line, width, row);
        return;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: {
        const auto *pixels = reinterpret_cast<const QRgb *>(line);
        for (int x = 0; x < width; ++x) {
            QRgb p = pixels[x];
            // Plain ARGB32 is premultiplied first so that put() sees the same kind of value as the
            // other formats. RGB32's top byte is not alpha, so it is forced to opaque.
            if (image.format() == QImage::Format_ARGB32)
                p = qPremultiply(p);
            else if (image.format() == QImage::Format_RGB32)
                p |= 0xff000000u;
            row[x] = put(qGray(p), qAlpha(p));
        }
        return;
    }
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        // Bytes red, green, blue, alpha, as camera frames often come.
        for (int x = 0; x < width; ++x) {
            const uchar *p = line + 4 * x;
            // RGBX8888's fourth byte carries no alpha and counts as opaque.
            const int alpha = image.format() == QImage::Format_RGBX8888 ? 255 : p[3];
            QRgb rgba = qRgba(p[0], p[1], p[2], alpha);
            if (image.format() == QImage::Format_RGBA8888)
                rgba = qPremultiply(rgba);
            row[x] = put(qGray(rgba), alpha);
        }
        return;
    default:
        for (int x = 0; x < width; ++x) {
            // Any other format goes through pixel(), which is slower per pixel but gives a QRgb
            // for every format.
            const QRgb p = qPremultiply(image.pixel(x, y));
            row[x] = put(qGray(p), qAlpha(p));
        }
        return;
    }
}

} // namespace

QSize CodeReading::readingSize(const QSize &size)
{
    const double pixels = double(size.width()) * size.height();
    // An empty size, or one within the limit, is read as it is.
    if (size.isEmpty() || pixels <= kMaxPixels)
        return size;
    // The factor whose sides, each rounded up by at most a pixel, still
    // make no more than kMaxPixels: (w f + 1) (h f + 1) = kMaxPixels.
    const double sides = double(size.width()) + size.height();
    // This is the positive root of w h f² + (w + h) f + 1 - kMaxPixels = 0. It allows for
    // scaledSize rounding each side up by a pixel, so the result cannot pass kMaxPixels.
    const double factor = (std::sqrt(sides * sides + 4 * pixels * (kMaxPixels - 1)) - sides) / (2 * pixels);
    return scaledSize(size, factor);
}

void CodeReading::makeRequest(const QImage &image, int formats, uint32_t number, std::vector<uchar> &request)
{
    const int width = image.width(), height = image.height();
    const QSize size = readingSize(image.size());
    const RequestHeader header{number, uint32_t(formats) & kAllFormats, uint32_t(size.width()),
                               uint32_t(size.height())};
    request.resize(kRequestHeaderBytes + header.pixelBytes());
    putRequestHeader(request.data(), header);
    uchar *grey = request.data() + kRequestHeaderBytes;
    // At full size the rows are written straight into the request, with no scaler.
    if (size == image.size()) {
        for (int y = 0; y < height; ++y)
            greyRow(image, y, grey + size_t(y) * size_t(width));
        return;
    }
    // addRow gives a finished target row only once enough source rows are added, and otherwise
    // null.
    AreaScaler scaler(image.size(), size, 1);
    std::vector<uchar> row(static_cast<size_t>(width));
    int targetRow = 0;
    // The loop stops once every target row is filled, even if source rows are left over.
    for (int y = 0; y < height && targetRow < size.height(); ++y) {
        greyRow(image, y, row.data());
        if (const uchar *done = scaler.addRow(row.data()))
            std::memcpy(grey + size_t(targetRow++) * size_t(size.width()), done, size_t(size.width()));
    }
}

QStringList CodeReading::answerTexts(const std::vector<uchar> &answer)
{
    QStringList texts;
    forEachAnswerText(answer.data(), [&texts](const char *utf8, size_t length) {
        texts.append(QString::fromUtf8(utf8, qsizetype(length)));
    });
    return texts;
}

} // namespace tide
