#include "platform/engines/CodeScanner.h"

#include "platform/engines/CodeReaderThread.h"
#include "platform/engines/Plugins.h"
#include "platform/threads/MainThread.h"

#include <future>
#include <memory>
#include <utility>

namespace tide {

namespace {

using Job = CodeReaderHandOver::Job;

// Who hears how the starts a page asked for end: the page that asked last.
// The main thread's alone; never destroyed, as work posted at the end of
// the process may still look at it.
std::function<void(ReadingOutcome)> &startListener()
{
    static auto *listener = new std::function<void(ReadingOutcome)>;
    return *listener;
}

// Tells the page that asked last, on the main thread, how a start ended.
void tellStartListener(const CodesRead &start)
{
    MainThread::post([outcome = start.outcome] {
        // A copy: the page may ask again as it hears.
        if (const auto listener = startListener())
            listener(outcome);
    });
}

} // namespace

QString CodeScanner::findReader()
{
    return Plugins::findProgram(QString::fromLatin1(Plugins::codeReader));
}

QSize CodeScanner::readingSize(const QSize &size)
{
    return CodeReading::readingSize(size);
}

CodesRead CodeScanner::readCodes(const QImage &image, int formats, const QString &reader)
{
    if (image.isNull())
        return {};
    if (reader.isEmpty())
        return {ReadingOutcome::NoReader, {}};
    auto found = std::make_shared<std::promise<CodesRead>>();
    std::future<CodesRead> answer = found->get_future();
    CodeReaderThread::instance().queue(
        {Job::Picture, image, formats, reader, [found](const CodesRead &codes) { found->set_value(codes); }});
    return answer.get();
}

bool CodeScanner::offerFrame(const QImage &frame, int formats, std::function<void(const CodesRead &)> answer)
{
    if (frame.isNull())
        return false;
    std::function<void(const CodesRead &)> onMainThread;
    if (answer) {
        onMainThread = [answer = std::move(answer)](const CodesRead &codes) {
            MainThread::post([answer, codes] { answer(codes); });
        };
    }
    return CodeReaderThread::instance().offer({Job::Frame, frame, formats, QString(), std::move(onMainThread)});
}

bool CodeScanner::isReading()
{
    return CodeReaderThread::instance().isBusy();
}

bool CodeScanner::isHeldBack()
{
    return CodeReaderThread::instance().isHeldBack();
}

void CodeScanner::prepare(const QString &reader, std::function<void(ReadingOutcome)> answer)
{
    startListener() = std::move(answer);
    if (reader.isEmpty()) {
        tellStartListener({ReadingOutcome::NoReader, {}});
        return;
    }
    CodeReaderThread::instance().askStart({Job::Start, QImage(), 0, reader, &tellStartListener});
}

int CodeScanner::retryPauseMs()
{
    return CodeReaderThread::instance().firstRetryPauseMs();
}

CodeReaderCounts CodeScanner::counts()
{
    return CodeReaderThread::instance().counts();
}

void CodeScanner::setFirstRetryPauseForTests(int ms)
{
    CodeReaderThread::instance().setFirstRetryPause(ms);
}

} // namespace tide
