#pragma once
// Pictures that cost a decoder far more than they look, made in the tests
// from pictures Qt and libjpeg write, and ordinary pictures of each kind the
// loader must show as Qt does.
#include <QByteArray>
#include <QImage>
#include <QSize>

namespace tide::test {

// The picture encoded by Qt in that format ("PNG", "JPEG", "GIF"...).
QByteArray encodedAs(const QImage &image, const char *format, bool progressive = false);
// A picture with some detail: gradients and a few shapes, opaque.
QImage paintedPicture(const QSize &size);
// A progressive JPEG of that size, as QImageWriter writes one.
QByteArray progressiveJpeg(const QSize &size);
// The JPEG of 20,000 repeated scans: a progressive JPEG of 2000 x 2000 of
// one colour (whose last scan is a few bytes) with that scan repeated
// 20,000 more times, about 300 KB in all.
QByteArray scanBombJpeg();
// The progressive JPEG with its last scan repeated that many more times:
// still valid (libjpeg only warns), each scan another pass over every pixel.
QByteArray repeatedScanJpeg(const QByteArray &progressive, int repeats);
// A GIF of one pixel whose LZW codes go on after the frame is full, each
// standing for a longer string of pixels than the one before: about that
// many bytes of codes.
QByteArray expandingGif(qsizetype codeBytes);
// A GIF of a frame of that size on a screen of that size, both at the top
// left, whose codes are those of expandingGif(): far more pixels than
// bytes.
QByteArray frameOverScreenGif(const QSize &screen, const QSize &frame, bool interlaced, qsizetype codeBytes);
// A GIF of a frame of that size whose codes, about that many bytes of
// them, are all clear codes: not one pixel, and for giflib a fresh table
// each.
QByteArray clearCodesGif(const QSize &frame, qsizetype codeBytes);
// The picture as a GIF of two colours, black where it is darker than
// mid-grey and white elsewhere (Qt writes no GIF).
QByteArray twoColourGif(const QImage &picture);
// The picture as a GIF of 256 colours (a cube of levels, each pixel its
// nearest), its codes compressed as encoders write them; interlaced when
// asked.
QByteArray lzwGif(const QImage &picture, bool interlaced = false);
// A JPEG in CMYK (as Adobe's encoders write it) of that size, one colour
// throughout (so a few hundred bytes), written by libjpeg.
QByteArray cmykJpeg(const QSize &size, bool progressive);
// An animated PNG: the painted picture as its first frame and default
// image, then frames of that many bytes of image data in all.
QByteArray animatedPng(const QSize &size, qsizetype frameBytes);
// A JPEG with an Exif segment of that many bytes of data after its start.
QByteArray exifJpeg(qsizetype exifBytes);
// What a camera or an editor writes into a JPEG besides its pixels, in
// application segments after JFIF's.
struct PhotoMetadata
{
    int orientation = 0;         // Exif's (1 to 8); 0: no Exif segment
    qsizetype exifBytes = 0;     // the Exif segment's data, made this long
    qsizetype xmpBytes = 0;      // an XMP segment's; 0: none
    int extendedXmpSegments = 0; // segments of extended XMP, 65,000 bytes each
    int iccSegments = 0;         // segments of a colour profile, 65,000 bytes each
    bool xmpFirst = false;       // the XMP segment before the Exif one (both application segments 1)
};
// The picture as Qt writes a JPEG of it, with that metadata.
QByteArray photoJpeg(const QImage &picture, const PhotoMetadata &metadata);
// The picture as the file of a camera held so that Exif's orientation (1 to
// 8) turns it upright: its pixels turned and mirrored the other way.
QImage asHeldFor(const QImage &upright, int orientation);
// A JPEG of the picture written by libjpeg with a restart marker after
// every row of blocks.
QByteArray restartJpeg(const QImage &picture);
// A GIF of about that many bytes: a 100 x 100 first frame, then frames of
// one pixel.
QByteArray largeGif(qsizetype bytes);
// The picture as an interlaced PNG of 8-bit samples, RGB or RGBA, written
// by libpng (Qt writes none interlaced).
QByteArray interlacedPng(const QImage &picture, bool alpha);
// A grey PNG of that size, one level throughout, without interlacing.
QByteArray greyPngOf(const QSize &size, quint8 level);

} // namespace tide::test
