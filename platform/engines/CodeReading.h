#pragma once
// One reading of codes as the code reader's thread carries it out: the
// picture made the request the reader takes (CodeReaderFraming.h), in grey
// at readingSize(), and the texts of the reader's answer.
#include <QImage>
#include <QSize>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace tide {

class CodeReading
{
public:
    // The size a picture of that size is read at: itself, or scaled down,
    // its shape kept, to at most codereader::kMaxPixels.
    static QSize readingSize(const QSize &size);

    // The request of that number for the picture, put in `request`: its
    // header, then the picture in grey at readingSize(), each pixel the
    // average of the area it covers (AreaScaler), over white where the
    // picture is clear (as a picture shows on a white page). Made with loops
    // of its own, into a buffer the caller keeps: Qt's conversions of large
    // pictures run on Qt's thread pool, which goes with the application
    // object, and a fresh buffer for every camera frame would map and unmap
    // memory, which holds the process's memory map against the main
    // thread's page faults.
    static void makeRequest(const QImage &image, int formats, uint32_t number, std::vector<uchar> &request);

    // The texts of a whole answer, in the order the reader found them.
    static QStringList answerTexts(const std::vector<uchar> &answer);
};

} // namespace tide
