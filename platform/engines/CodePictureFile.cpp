#include "platform/engines/CodePictureFile.h"

#include "platform/engines/CodeScanner.h"
#include "platform/pictures/PictureDecoder.h"
#include "platform/pictures/PictureJobs.h"
#include "platform/pictures/PictureReader.h"
#include "platform/threads/AsideLane.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tide {

namespace {

// Picture files are read, decoded and their codes waited for on threads of
// their own; none of it uses what goes with the application object, so a
// quit never waits for it (the decoders use the pictures' memory alone,
// the code reader is a process that ends with the program).
AsideLane &lane()
{
    static auto *lane = new AsideLane(2);
    return *lane;
}

using Outcome = ReadingOutcome;

// The file's bytes; empty, with why, when it is not a regular file of at
// most kMaxFileBytes or cannot be read. Uses the system's calls alone.
QByteArray readFile(const QByteArray &path, Outcome *why)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *why = Outcome::CannotOpen;
        return {};
    }
    QByteArray bytes;
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *why = Outcome::NotAFile;
    } else if (info.st_size > CodePictureFile::kMaxFileBytes) {
        *why = Outcome::TooLarge;
    } else {
        bytes.resize(qsizetype(info.st_size));
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        if (got != bytes.size()) {
            *why = Outcome::CannotRead;
            bytes.clear();
        } else if (bytes.isEmpty()) {
            *why = Outcome::Empty;
        }
    }
    ::close(fd);
    return bytes;
}

CodesRead readCodesOf(const QByteArray &path, int formats, const QString &reader, const std::atomic<bool> *stop)
{
    Outcome why = Outcome::Read;
    QByteArray bytes = readFile(path, &why);
    if (bytes.isEmpty())
        return {why, {}};
    // PNG, JPEG or GIF, told by the bytes; nothing else is read.
    PictureReader::Prepared prepared = PictureReader::walkAndTrim(bytes, CodePictureFile::kMaxPicturePixels * 4);
    bytes = QByteArray();
    if (!prepared.isValid())
        return {Outcome::NotAPicture, {}};
    const QSize size = CodeScanner::readingSize(prepared.size);
    if (PictureDecoder::workingBytes(prepared, size) > CodePictureFile::kMaxWorkingBytes)
        return {Outcome::TooMuchMemory, {}};
    PictureDecoder::Limits limits;
    limits.cpuMs = PictureJobs::kDecodeProcessorMs;
    limits.cancelled = stop;
    PictureDecoder::Result decoded = PictureDecoder::decode(prepared, size, limits);
    prepared = {};
    if (decoded.outcome != Outcome::Decoded)
        return {decoded.outcome, {}};
    if (stop->load())
        return {Outcome::Cancelled, {}};
    return CodeScanner::readCodes(decoded.image, formats, reader);
}

} // namespace

void CodePictureFile::read(const QString &path, int formats, std::shared_ptr<std::atomic<bool>> stop,
                           std::function<void(const CodesRead &)> done)
{
    QString reader = CodeScanner::findReader();
    if (reader.isEmpty()) {
        lane().run([done = std::move(done)]() -> AsideLane::Answer {
            return [done] { done({Outcome::NoReader, {}}); };
        });
        return;
    }
    lane().run([path = QFile::encodeName(path), formats, reader = std::move(reader), stop = std::move(stop),
                done = std::move(done)]() -> AsideLane::Answer {
        CodesRead found = readCodesOf(path, formats, reader, stop.get());
        return [done, found = std::move(found)] { done(found); };
    });
}

} // namespace tide
