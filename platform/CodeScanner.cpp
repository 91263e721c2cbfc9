#include "platform/CodeScanner.h"

#include "platform/AreaScaler.h"

#include "platform/AlertView.h"
#include "platform/Plugins.h"

#include <QResizeEvent>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tide {

namespace {

// The plugin's reader once it is loaded (it stays loaded for the run), and
// the plugins' search it was found in: the threads that read codes take it
// from here, not from the plugins' registry, which may be gone when a
// thread a quit left behind gets here.
// (Both are destroyed with nothing to do: a standard mutex and a pointer.)
std::mutex g_readerLock;
CodeReader *g_reader = nullptr;
quint64 g_readerSearch = 0;

CodeReader *reader()
{
    const quint64 search = Plugins::searchChanges();
    {
        const std::lock_guard locked(g_readerLock);
        if (g_reader && g_readerSearch == search)
            return g_reader;
    }
    CodeReader *loaded = Plugins::get<CodeReader>(QString::fromLatin1(Plugins::scanner));
    const std::lock_guard locked(g_readerLock);
    g_reader = loaded;
    g_readerSearch = search;
    return loaded;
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

// The picture as the code reader takes it: grey, at readingSize(), each
// pixel the average of the area it covers (AreaScaler). Made with loops of
// its own: Qt's conversions of large pictures run on Qt's thread pool,
// which goes with the application object, and this runs on threads a quit
// leaves behind.
QImage greyForReading(const QImage &image)
{
    const int width = image.width(), height = image.height();
    const QSize size = CodeScanner::readingSize(image.size());
    if (image.format() == QImage::Format_Grayscale8 && size == image.size())
        return image;
    QImage grey(size, QImage::Format_Grayscale8);
    if (grey.isNull())
        return {};
    AreaScaler scaler(image.size(), size, 1);
    std::vector<uchar> row(static_cast<size_t>(width));
    int targetRow = 0;
    for (int y = 0; y < height && targetRow < size.height(); ++y) {
        greyRow(image, y, row.data());
        if (const uchar *done = scaler.addRow(row.data()))
            std::memcpy(grey.scanLine(targetRow++), done, size_t(size.width()));
    }
    return grey;
}

qint64 monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// How long a reading's process may take in all, waiting for a processor
// included, before the thread that waits for it ends it.
constexpr qint64 kMaxReadWaitMs = 20000;
// The most the texts of one reading may take, as the process writes them.
constexpr qsizetype kMaxAnswerBytes = 1 << 20;

// In the child: every file the program had open but the standard ones and
// `keep` is closed, so that the child holds nothing of the program's (the
// data folder's lock above all, and the pipes of other readings) while it
// lives. System calls alone.
void closeAllFilesBut(int keep)
{
    const auto closeRange = [](unsigned first, unsigned last) {
        if (first > last || ::close_range(first, last, 0) == 0)
            return;
        const long open = ::sysconf(_SC_OPEN_MAX);
        for (long fd = first; fd <= std::min<long>(last, open > 0 ? open : 65536); ++fd)
            ::close(int(fd));
    };
    closeRange(3, unsigned(keep) - 1);
    closeRange(unsigned(keep) + 1, ~0u);
}

// In the child: the reader's texts, each as four bytes of length and its
// UTF-8, written to the pipe; then the child ends, running nothing of the
// program's end (_exit). Only the texts' memory is taken besides what the
// reader takes (glibc's malloc is ready for use after a fork: the fork
// holds its locks across), and no lock of Qt's or of the C++ library.
[[noreturn]] void readInTheChild(const CodeReader *reader, const QImage &grey, int formats, int pipe, pid_t parent)
{
    closeAllFilesBut(pipe);
    // Ends with the thread that made it, also when that thread went before
    // this line.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(1);
    const rlimit cpu{CodeScanner::kMaxReadSeconds, CodeScanner::kMaxReadSeconds};
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::setrlimit(RLIMIT_CPU, &cpu); // at the limit the system ends it (SIGKILL)
    QByteArray answer;
    for (const QString &text : reader->readCodes(grey, formats)) {
        const QByteArray utf8 = text.toUtf8();
        const quint32 length = quint32(utf8.size());
        const char bytes[4] = {char(length >> 24), char(length >> 16), char(length >> 8), char(length)};
        answer.append(bytes, 4).append(utf8);
    }
    for (qsizetype written = 0; written < answer.size();) {
        const ssize_t n = ::write(pipe, answer.constData() + written, size_t(answer.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ::_exit(1);
        written += n;
    }
    ::_exit(0);
}

// The texts the plugin's reader finds in the grey picture, read in a
// process of its own made for it (fork): one that takes more than
// kMaxReadSeconds of processor time is ended by the system, and one that
// outlives kMaxReadWaitMs by this thread; either finds nothing. The child
// dies with the thread that made it (PR_SET_PDEATHSIG), so a quit that
// leaves this thread behind leaves no reader running, and it keeps none of
// the program's open files. The program has many threads, and the child
// has only this one: readInTheChild() uses nothing another thread may have
// held locked at the fork.
QStringList readInAProcessOfItsOwn(const CodeReader *reader, const QImage &grey, int formats)
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return {};
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0)
        readInTheChild(reader, grey, formats, pipeEnds[1], parent);
    ::close(pipeEnds[1]);
    if (child < 0) {
        ::close(pipeEnds[0]);
        return {};
    }
    QByteArray answer;
    bool complete = false;
    const qint64 deadline = monotonicMs() + kMaxReadWaitMs;
    while (true) {
        const qint64 left = deadline - monotonicMs();
        if (left <= 0)
            break;
        pollfd readable{pipeEnds[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, int(std::min<qint64>(left, 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            complete = n == 0;
            break;
        }
        answer.append(buffer, n);
        if (answer.size() > kMaxAnswerBytes)
            break;
    }
    ::close(pipeEnds[0]);
    if (!complete)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    QStringList texts;
    for (qsizetype at = 0; answer.size() - at >= 4;) {
        const auto *p = reinterpret_cast<const uchar *>(answer.constData() + at);
        const qsizetype length = qsizetype(quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]);
        if (length > answer.size() - at - 4)
            return {};
        texts.append(QString::fromUtf8(answer.constData() + at + 4, length));
        at += 4 + length;
    }
    return texts;
}

} // namespace

bool CodeScanner::isAvailable()
{
    return reader() != nullptr;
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
    CodeReader *r = reader();
    if (!r)
        return {};
    const QImage grey = greyForReading(image);
    if (grey.isNull())
        return {};
    if constexpr (!kReadsInAProcessOfItsOwn)
        return r->readCodes(grey, formats);
    return readInAProcessOfItsOwn(r, grey, formats);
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
    if (CodeReader *r = reader()) {
        m_camera = r->createCameraView(this);
        if (m_camera)
            m_camera->widget()->setGeometry(rect());
    }
}

CameraPreview::~CameraPreview()
{
    stop();
}

bool CameraPreview::start(const std::function<bool()> &wanted, const std::function<void(const QImage &)> &frame)
{
    stop();
    if (!m_camera)
        return false;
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
