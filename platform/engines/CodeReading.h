#pragma once
// One reading of codes: what it found (CodesRead), what the code reader's
// processes did over the readings of the run (CodeReaderCounts), and the
// reading as the code reader's thread carries it out (CodeReading): the
// picture made the request the reader takes (CodeReaderFraming.h), in grey
// at readingSize(), and the texts of the reader's answer.
#include "platform/pictures/ReadingOutcome.h"

#include <QImage>
#include <QSize>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace tide {

// The codes a reading found, and how it ended (ReadingOutcome.h): Read (the
// texts found, maybe none) or what stopped it before.
struct CodesRead
{
    ReadingOutcome outcome = ReadingOutcome::Read;
    QStringList texts;
};

// What the code reader's processes did so far in this run.
struct CodeReaderCounts
{
    int started = 0;      // processes started that said they run
    int failedStarts = 0; // tries to start one that gave none that runs
    int replaced = 0;     // ended by us, past a limit or out of step
    int overran = 0;      // ended themselves past their processor time
    int gone = 0;         // found ended or stopped, by no limit of ours
    int retried = 0;      // readings tried again in a new process
    int dropped = 0;      // answers to a request answered before, dropped
    qint64 readings = 0;  // readings a process was given
    qint64 pid = 0;       // the one running now, or 0
};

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
