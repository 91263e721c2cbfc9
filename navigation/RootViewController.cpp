#include "navigation/RootViewController.h"

#include "common/PushedPage.h"
#include "common/UIColorColorHex.h"
#include "navigation/LogCategories.h"
#include "platform/AnalyticsKit.h"
#include "platform/Animation.h"
#include "platform/AsideLane.h"
#include "platform/Button.h"
#include "platform/CodeScanner.h"
#include "platform/DeviceInfo.h"
#include "platform/Fonts.h"
#include "platform/ImageView.h"
#include "platform/Images.h"
#include "platform/NavigationController.h"
#include "platform/PictureDecoder.h"
#include "platform/PictureJobs.h"
#include "platform/PictureReader.h"
#include "platform/Sandbox.h"
#include "platform/View.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Camera frames and picture files are read beside the main thread: a file
// is read and decoded by the program's own decoders, and the codes of a
// frame or picture are read in a process of their own (CodeScanner). None
// of it uses what goes with the application object: a quit never waits for
// a reading, and a code reader's process ends with the program.
tide::AsideLane &readers()
{
    static auto *lane = new tide::AsideLane(2, tide::AsideLane::AtQuit::Abandon);
    return *lane;
}

// A picture file larger than this is not read.
constexpr qint64 kMaxFileBytes = 96 << 20;
// A picture of more pixels than this is not decoded, nor one whose decoding
// would hold more than kMaxWorkingBytes besides its pixels (a progressive
// JPEG's coefficients, an interlaced picture read whole). It is decoded at
// CodeScanner::readingSize() within the decoders' limit of processor time,
// and given up when the page goes.
constexpr qint64 kMaxPicturePixels = 128 * 1000 * 1000;
constexpr qint64 kMaxWorkingBytes = 256 << 20;

const QString kNoCodeHint = QStringLiteral("图片中没有可识别的二维码或条形码");

const QString kPageName = QStringLiteral("RootViewController");

// The file's bytes; empty, with why, when it is not a regular file of at
// most kMaxFileBytes or cannot be read. Uses the system's calls alone.
QByteArray readPictureFile(const QByteArray &path, const char **why)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *why = "cannot be opened";
        return {};
    }
    QByteArray bytes;
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *why = "is not a file";
    } else if (info.st_size > kMaxFileBytes) {
        *why = "is too large";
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
            *why = "cannot be read";
            bytes.clear();
        } else if (bytes.isEmpty()) {
            *why = "is empty";
        }
    }
    ::close(fd);
    return bytes;
}

} // namespace

RootViewController::RootViewController(QObject *parent)
    : tide::ViewController(parent)
{
}

RootViewController::~RootViewController()
{
    // A picture file still being decoded is given up.
    m_stopFileReads->store(true);
    stopSession();
}

QStringList RootViewController::readCodes(const QImage &image)
{
    return tide::CodeScanner::readCodes(image, tide::CodeReader::EAN13 | tide::CodeReader::EAN8 |
                                                   tide::CodeReader::Code128 | tide::CodeReader::QRCode);
}

bool RootViewController::hasCamera() const
{
    return m_preview && m_preview->isRunning();
}

bool RootViewController::decodeImage(const QImage &image)
{
    const QStringList texts = readCodes(image);
    if (texts.isEmpty())
        return false;
    captureOutput(texts);
    return true;
}

void RootViewController::decodeImageFile(const QString &path)
{
    if (m_done)
        return;
    // The code reader comes with the plugin, loaded here, on the main
    // thread, when it is not yet.
    tide::CodeScanner::isAvailable();
    const quint64 request = ++m_fileRequest;
    QPointer<RootViewController> page(this);
    // What the page hears of the file: on the main thread, from either lane.
    const auto answer = [page, request](QStringList texts, const char *why) -> tide::AsideLane::Answer {
        return [page, request, texts = std::move(texts), why] {
            if (why)
                qCDebug(lcWeb) << "scanner: the picture file" << why;
            if (page)
                page->fileRead(request, texts);
        };
    };
    readers().run([path = QFile::encodeName(path), stop = m_stopFileReads, answer]() -> tide::AsideLane::Answer {
        const char *why = nullptr;
        QByteArray bytes = readPictureFile(path, &why);
        if (bytes.isEmpty())
            return answer({}, why);
        // PNG, JPEG or GIF, told by the bytes; nothing else is read.
        tide::PictureReader::Prepared prepared = tide::PictureReader::walkAndTrim(bytes, kMaxPicturePixels * 4);
        bytes = QByteArray();
        if (!prepared.isValid())
            return answer({}, "is no PNG, JPEG or GIF the decoders take");
        const QSize size = tide::CodeScanner::readingSize(prepared.size);
        if (tide::PictureDecoder::workingBytes(prepared, size) > kMaxWorkingBytes)
            return answer({}, "would take too much memory to decode");
        tide::PictureDecoder::Limits limits;
        limits.cpuMs = tide::PictureJobs::kDecodeProcessorMs;
        limits.cancelled = stop.get();
        tide::PictureDecoder::Result decoded = tide::PictureDecoder::decode(prepared, size, limits);
        prepared = {};
        switch (decoded.outcome) {
        case tide::PictureDecoder::Outcome::Decoded:
            break;
        case tide::PictureDecoder::Outcome::TimedOut:
            return answer({}, "took too long to decode");
        case tide::PictureDecoder::Outcome::Cancelled:
            return answer({}, "was left as the page went");
        case tide::PictureDecoder::Outcome::OutOfMemory:
            return answer({}, "found no memory to decode");
        case tide::PictureDecoder::Outcome::Unavailable:
            return answer({}, "has no decoder: its library cannot be loaded");
        case tide::PictureDecoder::Outcome::Failed:
            return answer({}, "cannot be decoded");
        }
        if (stop->load())
            return answer({}, "was left as the page went");
        QStringList texts = readCodes(decoded.image);
        decoded = {};
        return answer(std::move(texts), nullptr);
    });
}

void RootViewController::fileRead(quint64 request, const QStringList &texts)
{
    if (!texts.isEmpty()) {
        captureOutput(texts);
        return;
    }
    // Only the last file asked for speaks.
    if (m_done || request != m_fileRequest)
        return;
    if (auto *label = qobject_cast<QLabel *>(m_hint.data()))
        label->setText(kNoCodeHint);
}

void RootViewController::captureOutput(const QStringList &metadataObjects)
{
    if (m_done)
        return;
    m_done = true;
    const tide::Text text = metadataObjects.isEmpty() ? tide::Text() : tide::Text(metadataObjects.first());
    stopSession();
    if (CodeDelegate *d = m_delegate.get())
        d->rootViewController(this, text);
    if (tide::NavigationController *nav = navigationController())
        nav->popViewController(false);
}

void RootViewController::chooseImageFile()
{
    // The dialog keeps its folders and history in Qt's own settings file;
    // that file lives in the app's preferences, owner-only.
    tide::Sandbox::toolkitSettingsFile();
    auto *dialog = new QFileDialog(view(), QStringLiteral("选择图片"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("图片 (*.png *.jpg *.jpeg *.gif)"));
    QPointer<RootViewController> self(this);
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString &path) {
        if (self)
            self->decodeImageFile(path);
    });
    dialog->open();
}

void RootViewController::viewDidLoad()
{
    const QSize screen = tide::DeviceInfo::screenSize();
    const qreal W = screen.width();
    const qreal H = screen.height();
    tide::setBackgroundColor(view(), Qt::black);

    tide::addPushedPageChrome(this, {.title = QStringLiteral("扫描二维码"), .swipes = false});

    m_preview = new tide::CameraPreview;
    tide::setFrame(m_preview, QRectF(0, 0, W, H));
    tide::addSubview(view(), m_preview);

    const QPixmap frameImage = tide::imageNamed(QStringLiteral("bigKuang.png"));
    m_logoImageView = new tide::ImageView(frameImage);
    const QSizeF own = m_logoImageView->sizeHint();
    const QPointF centre(W / 2, H / 2 - 44);
    const QRectF f(centre.x() - own.width() / 2, centre.y() - own.height() / 2, own.width(), own.height());
    tide::setFrame(m_logoImageView, f);
    qCInfo(lcWeb).noquote() << "scanner: frame centre" << centre.x() << centre.y();
    tide::addSubview(view(), m_logoImageView);

    m_line = new QWidget;
    tide::setBackgroundColor(m_line, UIColorColorHex::colorWithHexString(QStringLiteral("#1de718")));
    tide::setFrame(m_line, QRectF((f.width() - 200) / 2, 10, 200, 1.5));
    tide::addSubview(m_logoImageView, m_line);

    const QRectF dims[] = {QRectF(0, 0, f.x(), H), QRectF(f.x() + f.width(), 0, W - f.x() - f.width(), H),
                           QRectF(f.x(), 0, f.width(), f.y()),
                           QRectF(f.x(), f.y() + f.height(), f.width(), H - f.y() - f.height())};
    for (const QRectF &d : dims) {
        auto *dim = new QWidget;
        tide::setBackgroundColor(dim, QColor(0, 0, 0, int(0.8 * 255)));
        tide::setFrame(dim, d);
        tide::addSubview(view(), dim);
        m_dimming.append(dim);
    }

    auto *hint = new QLabel(QStringLiteral("将二维码放入框内，即可自动扫描"));
    hint->setTextFormat(Qt::PlainText);
    hint->setAlignment(Qt::AlignCenter);
    hint->setFont(tide::Fonts::system(15));
    hint->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    tide::setFrame(hint, QRectF(f.x() - 5, f.y() + f.height(), f.width() + 10, 50));
    tide::addSubview(view(), hint);
    m_hint = hint;

    // No camera on a desktop is common: a picture can be read instead.
    auto *fromFile = new tide::Button;
    fromFile->setTitle(QStringLiteral("从图片识别"), tide::Button::Normal);
    fromFile->setTitleColor(Qt::white, tide::Button::Normal);
    fromFile->setTitleColor(QColor("#1de718"), tide::Button::Highlighted);
    fromFile->setTitleFont(tide::Fonts::system(15));
    tide::setFrame(fromFile, QRectF(W / 2 - 60, f.y() + f.height() + 60, 120, 34));
    tide::setBackgroundColor(fromFile, QColor(255, 255, 255, 50));
    connect(fromFile, &QAbstractButton::clicked, this, &RootViewController::chooseImageFile);
    tide::addSubview(view(), fromFile);
}

void RootViewController::setupCamera()
{
    stopSession();
    if (!tide::CodeScanner::isAvailable()) {
        tide::CodeScanner::tellMissing();
        return;
    }
    if (!m_preview)
        return;
    QPointer<RootViewController> self(this);
    m_running = m_preview->start([self] { return self && !self->m_done && !self->m_decoding; },
                                 [self](const QImage &image) {
                                     if (self)
                                         self->frameArrived(image);
                                 });
}

void RootViewController::frameArrived(const QImage &image)
{
    if (m_done || m_decoding || image.isNull())
        return;
    // Frames are read off the main thread, one at a time; the result comes
    // back through the event loop.
    m_decoding = true;
    readers().run([self = QPointer<RootViewController>(this), frame = image]() mutable -> tide::AsideLane::Answer {
        const QStringList texts = readCodes(frame);
        frame = QImage();
        return [self = std::move(self), texts] {
            if (!self)
                return;
            self->m_decoding = false;
            if (!texts.isEmpty())
                self->captureOutput(texts);
        };
    });
}

void RootViewController::stopSession()
{
    if (m_preview)
        m_preview->stop();
    m_running = false;
}

void RootViewController::startLineAnimation()
{
    if (!m_line || !m_logoImageView)
        return;
    const qreal fh = tide::frame(m_logoImageView).height();
    QPointer<RootViewController> self(this);
    auto step = [self, fh](qreal t) {
        if (!self || !self->m_line)
            return;
        self->m_translation = 10 + t * (fh - 30);
        QRectF r = tide::frame(self->m_line);
        r.moveTop(10 + self->m_translation);
        tide::setFrame(self->m_line, r);
    };
    step(0);
    m_lineAnimation = tide::Animation::run(m_line, 1000, step, [self](bool finished) {
        if (self && finished && self->isAppeared())
            self->startLineAnimation();
    }, tide::Animation::Linear);
}

void RootViewController::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    tide::AnalyticsKit::beginLogPageView(kPageName);
    setupCamera();
    startLineAnimation();
}

void RootViewController::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
    if (m_lineAnimation)
        m_lineAnimation->cancel();
}
