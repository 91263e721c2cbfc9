#include "platform/engines/CodeScanner.h"

#include "platform/engines/CodeReaderThread.h"
#include "platform/engines/CodeReading.h"
#include "platform/engines/Plugins.h"
#include "platform/threads/MainThread.h"

#include <future>
#include <memory>
#include <utility>

namespace tide {

namespace {

using Job = CodeReaderHandOver::Job;

// The reader's program, looked up now: the plugins' folders are looked at
// again each time (a few file look-ups), so that a reader installed, or
// made a program, while the program runs is found.
QString readerProgram()
{
    return Plugins::findProgram(QString::fromLatin1(Plugins::codeReader));
}

// The answer, on the main thread.
std::function<void(const CodeScanner::Reading &)> onMainThread(std::function<void(const CodeScanner::Reading &)> answer)
{
    if (!answer)
        return {};
    return [answer = std::move(answer)](const CodeScanner::Reading &reading) {
        MainThread::post([answer, reading] { answer(reading); });
    };
}

// Who hears how the starts a page asked for end: the page that asked last.
// The main thread's alone; never destroyed, as work posted at the end of
// the process may still look at it.
std::function<void(const CodeScanner::Reading &)> &startListener()
{
    static auto *listener = new std::function<void(const CodeScanner::Reading &)>;
    return *listener;
}

// Tells the page that asked last, on the main thread, how a start ended.
void tellStartListener(const CodeScanner::Reading &reading)
{
    MainThread::post([reading] {
        // A copy: the page may ask again as it hears.
        if (const auto listener = startListener())
            listener(reading);
    });
}

} // namespace

bool CodeScanner::isAvailable()
{
    return !readerProgram().isEmpty();
}

QSize CodeScanner::readingSize(const QSize &size)
{
    return CodeReading::readingSize(size);
}

CodeScanner::Reading CodeScanner::readCodes(const QImage &image, int formats)
{
    if (image.isNull())
        return {};
    const QString program = readerProgram();
    if (program.isEmpty())
        return {Outcome::NoReader, {}};
    auto reading = std::make_shared<std::promise<Reading>>();
    std::future<Reading> answer = reading->get_future();
    CodeReaderThread::instance().queue(
        {Job::Picture, image, formats, program, [reading](const Reading &found) { reading->set_value(found); }});
    return answer.get();
}

bool CodeScanner::offerFrame(const QImage &frame, int formats, std::function<void(const Reading &)> answer)
{
    if (frame.isNull())
        return false;
    return CodeReaderThread::instance().offer({Job::Frame, frame, formats, QString(), onMainThread(std::move(answer))});
}

bool CodeScanner::isReading()
{
    return CodeReaderThread::instance().isBusy();
}

bool CodeScanner::isHeldBack()
{
    return CodeReaderThread::instance().isHeldBack();
}

void CodeScanner::prepare(std::function<void(const Reading &)> answer)
{
    startListener() = std::move(answer);
    const QString program = readerProgram();
    if (program.isEmpty()) {
        tellStartListener({Outcome::NoReader, {}});
        return;
    }
    CodeReaderThread::instance().askStart({Job::Start, QImage(), 0, program, &tellStartListener});
}

CodeScanner::Counts CodeScanner::counts()
{
    return CodeReaderThread::instance().counts();
}

int CodeScanner::retryPauseMs()
{
    return CodeReaderThread::instance().firstRetryPauseMs();
}

void CodeScanner::setFirstRetryPauseForTests(int ms)
{
    CodeReaderThread::instance().setFirstRetryPause(ms);
}

} // namespace tide
