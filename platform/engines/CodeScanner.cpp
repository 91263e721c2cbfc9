#include "platform/engines/CodeScanner.h"

#include "platform/pictures/AreaScaler.h"

#include "platform/ui/AlertView.h"
#include "platform/LogCategories.h"
#include "platform/threads/MainThread.h"
#include "platform/engines/Plugins.h"

#include <QFile>
#include <QResizeEvent>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace tide {

namespace {

using namespace codereader;

// The reader's program as last found, and the plugins' search it was found
// in: looked up again when the search changes (tests), not on every reading.
std::mutex g_programLock;
QString g_program;
quint64 g_programSearch = ~quint64(0);

QString readerProgram()
{
    const quint64 search = Plugins::searchChanges();
    {
        const std::lock_guard locked(g_programLock);
        if (g_programSearch == search)
            return g_program;
    }
    const QString found = Plugins::findProgram(QString::fromLatin1(Plugins::codeReader));
    const std::lock_guard locked(g_programLock);
    g_program = found;
    g_programSearch = search;
    return found;
}

// One row of the picture in grey, over white where the picture is clear
// (as a picture shows on a white page).
void greyRow(const QImage &image, int y, uchar *row)
{
    const int width = image.width();
    const uchar *line = image.constScanLine(y);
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
            const int alpha = image.format() == QImage::Format_RGBX8888 ? 255 : p[3];
            QRgb rgba = qRgba(p[0], p[1], p[2], alpha);
            if (image.format() == QImage::Format_RGBA8888)
                rgba = qPremultiply(rgba);
            row[x] = put(qGray(rgba), alpha);
        }
        return;
    default:
        for (int x = 0; x < width; ++x) {
            const QRgb p = qPremultiply(image.pixel(x, y));
            row[x] = put(qGray(p), qAlpha(p));
        }
        return;
    }
}

// The request for the picture, put in `request`: its header, then the
// picture in grey at readingSize(), each pixel the average of the area it
// covers (AreaScaler). Made with loops of its own, into a buffer the reader's thread
// keeps: Qt's conversions of large pictures run on Qt's thread pool, which
// goes with the application object, and a fresh buffer for every camera
// frame would map and unmap memory, which holds the process's memory map
// against the main thread's page faults.
void makeRequest(const QImage &image, int formats, std::vector<uchar> &request)
{
    const int width = image.width(), height = image.height();
    const QSize size = CodeScanner::readingSize(image.size());
    request.resize(kRequestHeaderBytes + size_t(size.width()) * size_t(size.height()));
    put32(request.data(), kRequestMagic);
    put32(request.data() + 4, uint32_t(formats) & kAllFormats);
    put32(request.data() + 8, uint32_t(size.width()));
    put32(request.data() + 12, uint32_t(size.height()));
    uchar *grey = request.data() + kRequestHeaderBytes;
    if (size == image.size()) {
        for (int y = 0; y < height; ++y)
            greyRow(image, y, grey + size_t(y) * size_t(width));
        return;
    }
    AreaScaler scaler(image.size(), size, 1);
    std::vector<uchar> row(static_cast<size_t>(width));
    int targetRow = 0;
    for (int y = 0; y < height && targetRow < size.height(); ++y) {
        greyRow(image, y, row.data());
        if (const uchar *done = scaler.addRow(row.data()))
            std::memcpy(grey + size_t(targetRow++) * size_t(size.width()), done, size_t(size.width()));
    }
}

// A line of the log about the reader, written on the main thread: the
// reader's thread runs to the end of the process, past the log's own
// objects.
void note(QString line)
{
    MainThread::post([line = std::move(line)] { qCInfo(lcPlugins).noquote() << line; });
}

qint64 monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The processor time the process has had, in clock ticks (user and system,
// fields 14 and 15 of /proc/PID/stat); -1 when it cannot be read.
qint64 processorTicks(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char line[1024];
    const ssize_t n = ::read(fd, line, sizeof line - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    line[n] = '\0';
    // "pid (name) state ppid ...": the name may hold spaces and brackets.
    const char *at = std::strrchr(line, ')');
    if (!at)
        return -1;
    // After the name: state is field 3, utime field 14, stime field 15.
    long long fields[13] = {};
    int field = 3;
    for (const char *p = at + 2; *p && field <= 15; ++field) {
        while (*p == ' ')
            ++p;
        if (field >= 14)
            fields[field - 14] = std::strtoll(p, nullptr, 10);
        while (*p && *p != ' ')
            ++p;
    }
    return field > 15 ? fields[0] + fields[1] : -1;
}

// An end of a pipe at 3 or above (a program started with its standard files
// closed gets 0 to 2 for its pipes), close-on-exec.
int aboveStandardFiles(int fd)
{
    if (fd < 0 || fd > 2)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

// A reading handed to the reader's thread.
struct Job
{
    QImage image; // null: only start the reader
    int formats = 0;
    QString program;
    std::function<void(const QStringList &)> done; // on the reader's thread
};

// The thread that owns the reader's process: it starts it (so the process
// dies with it, PR_SET_PDEATHSIG, and this thread lives as long as the
// program), hands it one reading at a time, watches its limits and ends it
// when it passes them, or when nothing was read for kIdleMs.
//
// Why a thread of its own: the process must be started by a thread that
// lives as long as the program (the system ends it when that thread goes),
// and a camera frame must never wait behind another reading, so readings are
// handed over, not run by whoever asks.
//
// Why posix_spawn: it starts the reader's program with the program's memory
// shared until the exec (vfork), copying no page table and holding the
// memory map for no time, and runs no code of ours in the child.
class Reader
{
public:
    static Reader &instance()
    {
        // Never destroyed: the thread uses it to the end of the process.
        static Reader *reader = new Reader;
        return *reader;
    }

    // Queues the job; with `onlyWhenFree`, only when nothing is queued or
    // under way (false then). The camera's frames come this way on the main
    // thread, which never waits here: when the lock is held by the reader's
    // thread (which a busy machine may have put aside while it holds it),
    // the frame is skipped as one that comes during a reading.
    bool give(Job job, bool onlyWhenFree)
    {
        std::unique_lock locked(m_lock, std::defer_lock);
        if (!onlyWhenFree)
            locked.lock();
        else if (m_pending.load() > 0 || !locked.try_lock() || m_pending.load() > 0)
            return false;
        m_pending.fetch_add(1);
        m_queue.push_back(std::move(job));
        if (!m_thread) {
            m_thread = true;
            std::thread([this] { run(); }).detach();
        }
        m_wake.notify_one();
        return true;
    }

    bool isReading() const { return m_pending.load() > 0; }

    CodeScanner::Counts counts()
    {
        const std::lock_guard locked(m_lock);
        return m_counts;
    }

private:
    Reader() = default;

    void run()
    {
        // A write to a reader that has gone fails with EPIPE; the signal it
        // raises stays with this thread, blocked, instead of ending the
        // program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        while (true) {
            Job job;
            {
                std::unique_lock locked(m_lock);
                const auto hasWork = [this] { return !m_queue.empty(); };
                if (!m_wake.wait_for(locked, std::chrono::milliseconds(CodeScanner::kIdleMs), hasWork)) {
                    locked.unlock();
                    endGently();
                    locked.lock();
                    m_wake.wait(locked, hasWork);
                }
                job = std::move(m_queue.front());
                m_queue.pop_front();
            }
            QStringList texts;
            if (job.program != m_program)
                endAt(nullptr);
            if (start(job.program) && !job.image.isNull()) {
                makeRequest(job.image, job.formats, m_request);
                job.image = QImage(); // a camera frame's memory goes back at once
                texts = read();
                // A picture file's request is not kept; a camera frame's
                // buffer is, for the next frame.
                if (m_request.capacity() > kKeptRequestBytes)
                    std::vector<uchar>().swap(m_request);
                const std::lock_guard locked(m_lock);
                ++m_counts.readings;
            }
            job.image = QImage();
            // The next frame may be offered from here on.
            m_pending.fetch_sub(1);
            if (job.done)
                job.done(texts);
        }
    }

    // Starts the reader's program unless it runs; false when it cannot.
    bool start(const QString &program)
    {
        if (m_pid > 0)
            return true;
        if (program.isEmpty())
            return false;
        int toReader[2], fromReader[2];
        if (::pipe2(toReader, O_CLOEXEC) != 0)
            return false;
        if (::pipe2(fromReader, O_CLOEXEC) != 0) {
            ::close(toReader[0]);
            ::close(toReader[1]);
            return false;
        }
        for (int *fd : {&toReader[0], &toReader[1], &fromReader[0], &fromReader[1]})
            *fd = aboveStandardFiles(*fd);

        // The child gets the two pipes as its standard input and output, the
        // program's standard error for its messages, and no other file of
        // the program's (the data folder's lock above all); no signal is
        // blocked, and every signal has its default action.
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, toReader[0], 0);
        posix_spawn_file_actions_adddup2(&files, fromReader[1], 1);
        posix_spawn_file_actions_addclosefrom_np(&files, 3);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        const QByteArray path = QFile::encodeName(program);
        const QByteArray parent = QByteArray::number(qint64(::getpid()));
        char *argv[] = {const_cast<char *>(path.constData()), const_cast<char *>("--parent"),
                        const_cast<char *>(parent.constData()), nullptr};
        pid_t pid = 0;
        const int failed = ::posix_spawn(&pid, path.constData(), &files, &attributes, argv, environ);
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
        ::close(toReader[0]);
        ::close(fromReader[1]);
        if (failed != 0) {
            note(QStringLiteral("scanner: cannot start the code reader: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(failed))));
            ::close(toReader[1]);
            ::close(fromReader[0]);
            return false;
        }
        // A camera frame (0.9 MB at 1280 x 720) fits the pipe whole where
        // the system allows it; either end waits in poll(), never in a read
        // or a write.
        ::fcntl(toReader[1], F_SETPIPE_SZ, 1 << 20);
        ::fcntl(toReader[1], F_SETFL, O_NONBLOCK);
        ::fcntl(fromReader[0], F_SETFL, O_NONBLOCK);
        m_pid = pid;
        m_program = program;
        m_toReader = toReader[1];
        m_fromReader = fromReader[0];
        const std::lock_guard locked(m_lock);
        ++m_counts.started;
        m_counts.pid = pid;
        return true;
    }

    // Sends the request and waits for the answer within the limits; the
    // texts, or none when the reader passed a limit or broke the framing
    // (it is ended then).
    QStringList read()
    {
        const qint64 started = monotonicMs();
        qint64 lastTicks = processorTicks(m_pid), lastProgress = started;
        size_t written = 0;
        m_answer.clear();
        while (true) {
            pollfd ends[2] = {{m_fromReader, POLLIN, 0}, {m_toReader, POLLOUT, 0}};
            const bool writing = written < m_request.size();
            const int ready = ::poll(ends, writing ? 2 : 1, kWatchMs);
            if (ready < 0 && errno != EINTR)
                return endAt("cannot be watched");
            if (writing && (ends[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
                const ssize_t n = ::write(m_toReader, m_request.data() + written, m_request.size() - written);
                if (n > 0)
                    written += size_t(n);
                else if (n < 0 && errno != EAGAIN && errno != EINTR)
                    return endOrFinished();
            }
            if (ends[0].revents & (POLLIN | POLLERR | POLLHUP)) {
                char buffer[4096];
                const ssize_t n = ::read(m_fromReader, buffer, sizeof buffer);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                    return endOrFinished();
                if (n > 0) {
                    m_answer.insert(m_answer.end(), buffer, buffer + n);
                    switch (answerState()) {
                    case Answer::Partial:
                        break;
                    case Answer::Whole:
                        return answerTexts();
                    case Answer::Broken:
                        return endAt("broke the framing");
                    }
                }
            }
            const qint64 now = monotonicMs();
            if (now - started > CodeScanner::kMaxReadWaitMs)
                return endAt("took too long");
            if (now - lastProgress >= kWatchMs) {
                const qint64 ticks = processorTicks(m_pid);
                if (ticks != lastTicks || ticks < 0) {
                    lastTicks = ticks;
                    lastProgress = now;
                } else if (now - lastProgress > CodeScanner::kStalledMs) {
                    return endAt("is stuck");
                }
            }
        }
    }

    enum class Answer { Partial, Whole, Broken };

    // Whether the bytes received make a whole answer, a part of one, or
    // none that can be one.
    Answer answerState() const
    {
        const size_t size = m_answer.size();
        if (size > kMaxAnswerBytes)
            return Answer::Broken;
        if (size < kAnswerHeaderBytes)
            return Answer::Partial;
        const uchar *bytes = m_answer.data();
        if (get32(bytes) != kAnswerMagic || get32(bytes + 4) > kMaxAnswerBytes / 4)
            return Answer::Broken;
        size_t at = kAnswerHeaderBytes;
        for (uint32_t i = 0, count = get32(bytes + 4); i < count; ++i) {
            if (size - at < 4)
                return Answer::Partial;
            const size_t length = get32(bytes + at);
            if (length > kMaxAnswerBytes)
                return Answer::Broken;
            if (size - at - 4 < length)
                return Answer::Partial;
            at += 4 + length;
        }
        return at == size ? Answer::Whole : Answer::Broken;
    }

    QStringList answerTexts() const
    {
        QStringList texts;
        const uchar *bytes = m_answer.data();
        size_t at = kAnswerHeaderBytes;
        for (uint32_t i = 0, count = get32(bytes + 4); i < count; ++i) {
            const size_t length = get32(bytes + at);
            texts.append(QString::fromUtf8(reinterpret_cast<const char *>(bytes + at + 4), qsizetype(length)));
            at += 4 + length;
        }
        return texts;
    }

    // The reader closed its output in the middle of a reading: it ended,
    // past its processor time or broken. Finds nothing.
    QStringList endOrFinished()
    {
        ::kill(m_pid, SIGKILL); // in case it only closed its output
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
        const bool overran = WIFSIGNALED(status) && (WTERMSIG(status) == SIGPROF || WTERMSIG(status) == SIGXCPU);
        note(overran ? QStringLiteral("scanner: the code reader used up its processor time in a reading")
                     : QStringLiteral("scanner: the code reader ended in a reading"));
        closeReader();
        const std::lock_guard locked(m_lock);
        if (overran)
            ++m_counts.overran;
        else
            ++m_counts.replaced;
        return {};
    }

    // Ends the reader's process (why: for the log and the counts; none when
    // it is only no longer the one wanted). Finds nothing.
    QStringList endAt(const char *why)
    {
        if (m_pid <= 0)
            return {};
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {}
        closeReader();
        if (why) {
            note(QStringLiteral("scanner: the code reader %1 and was ended").arg(QLatin1String(why)));
            const std::lock_guard locked(m_lock);
            ++m_counts.replaced;
        }
        return {};
    }

    // Nothing to read for a while: the reader's input ends, and so does the
    // reader.
    void endGently()
    {
        if (m_pid <= 0)
            return;
        ::close(m_toReader);
        m_toReader = -1;
        pollfd end{m_fromReader, POLLIN, 0};
        for (qint64 until = monotonicMs() + 1000; monotonicMs() < until;) {
            if (::poll(&end, 1, 100) > 0) {
                char buffer[256];
                if (::read(m_fromReader, buffer, sizeof buffer) == 0)
                    break;
            }
        }
        endAt(nullptr);
    }

    void closeReader()
    {
        if (m_toReader >= 0)
            ::close(m_toReader);
        if (m_fromReader >= 0)
            ::close(m_fromReader);
        m_toReader = m_fromReader = -1;
        m_pid = 0;
        m_program.clear();
        const std::lock_guard locked(m_lock);
        m_counts.pid = 0;
    }

    // How often a reading looks at the reader's processor time.
    static constexpr int kWatchMs = 250;
    // A buffer larger than a camera frame's request is given back.
    static constexpr size_t kKeptRequestBytes = kRequestHeaderBytes + 1920 * 1080;

    std::mutex m_lock; // guards the queue, the thread's flag and the counts
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    std::atomic<int> m_pending{0}; // jobs queued or under way
    bool m_thread = false;
    CodeScanner::Counts m_counts;

    // The reader's thread's own.
    pid_t m_pid = 0;
    QString m_program;
    int m_toReader = -1;
    int m_fromReader = -1;
    std::vector<uchar> m_request;
    std::vector<uchar> m_answer;
};

} // namespace

bool CodeScanner::isAvailable()
{
    return !readerProgram().isEmpty();
}

QSize CodeScanner::readingSize(const QSize &size)
{
    const double pixels = double(size.width()) * size.height();
    if (size.isEmpty() || pixels <= kMaxPixels)
        return size;
    // The factor whose sides, each rounded up by at most a pixel, still
    // make no more than kMaxPixels: (w f + 1) (h f + 1) = kMaxPixels.
    const double sides = double(size.width()) + size.height();
    const double factor = (std::sqrt(sides * sides + 4 * pixels * (kMaxPixels - 1)) - sides) / (2 * pixels);
    return scaledSize(size, factor);
}

QStringList CodeScanner::readCodes(const QImage &image, int formats)
{
    if (image.isNull())
        return {};
    const QString program = readerProgram();
    if (program.isEmpty())
        return {};
    auto texts = std::make_shared<std::promise<QStringList>>();
    std::future<QStringList> answer = texts->get_future();
    Reader::instance().give({image, formats, program, [texts](const QStringList &found) { texts->set_value(found); }},
                            false);
    return answer.get();
}

bool CodeScanner::offerFrame(const QImage &frame, int formats, std::function<void(const QStringList &)> answer)
{
    if (frame.isNull())
        return false;
    const QString program = readerProgram();
    if (program.isEmpty())
        return false;
    const auto done = [answer = std::move(answer)](const QStringList &texts) {
        MainThread::post([answer, texts] { answer(texts); });
    };
    return Reader::instance().give({frame, formats, program, done}, true);
}

bool CodeScanner::isReading()
{
    return Reader::instance().isReading();
}

void CodeScanner::prepare()
{
    const QString program = readerProgram();
    if (!program.isEmpty())
        Reader::instance().give({QImage(), 0, program, {}}, true);
}

CodeScanner::Counts CodeScanner::counts()
{
    return Reader::instance().counts();
}

QString CodeScanner::missingMessage()
{
    return QStringLiteral("未安装扫码组件，无法识别二维码和条形码");
}

void CodeScanner::tellMissing()
{
    AlertView::show(QStringLiteral("提示信息"), missingMessage(), QStringLiteral("确定"));
}

CameraPreview::CameraPreview(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
}

CameraPreview::~CameraPreview()
{
    stop();
}

QWidget *CameraPreview::cameraView() const
{
    return m_camera ? m_camera->widget() : nullptr;
}

bool CameraPreview::start(const std::function<bool()> &wanted, const std::function<void(const QImage &)> &frame)
{
    stop();
    if (!m_camera) {
        // The view (a video widget with buffers the window's size) only
        // where there is a camera to show.
        auto *engine = Plugins::get<CameraEngine>(QString::fromLatin1(Plugins::scanner));
        if (!engine || !engine->hasCamera())
            return false;
        m_camera = engine->createCameraView(this);
        if (!m_camera)
            return false;
        m_camera->widget()->setGeometry(rect());
        m_camera->widget()->show();
    }
    m_running = m_camera->start(wanted, frame);
    return m_running;
}

void CameraPreview::stop()
{
    if (m_camera && m_running)
        m_camera->stop();
    m_running = false;
}

void CameraPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_camera)
        m_camera->widget()->setGeometry(rect());
}

} // namespace tide
