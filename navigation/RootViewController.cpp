#include "navigation/RootViewController.h"

#include "common/PushedPage.h"
#include "common/UIColorColorHex.h"
#include "navigation/LogCategories.h"
#include "platform/engines/CameraPreview.h"
#include "platform/engines/CodePictureFile.h"
#include "platform/engines/CodeScanner.h"
#include "platform/engines/CodeScannerAlerts.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/FileChooser.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>

namespace {

// The kinds of code the scanner reads.
constexpr int kFormats =
    tide::CodeScanner::EAN13 | tide::CodeScanner::EAN8 | tide::CodeScanner::Code128 | tide::CodeScanner::QRCode;

const QString kRestingHint = QStringLiteral("将二维码放入框内，即可自动扫描");
const QString kNoCodeHint = QStringLiteral("图片中没有可识别的二维码或条形码");
// A picture whose reading passed the code reader's limits (or the
// decoders'): it may well hold a code.
const QString kCannotReadHint = QStringLiteral("这张图片无法识别，请换一张再试");
// The code reader is there but does not start.
const QString kCannotStartHint = QStringLiteral("扫码组件暂时无法使用，请稍后再试");
// The code reader is not installed.
const QString kMissingHint = QStringLiteral("未安装扫码组件，无法识别");

const QString kPageName = QStringLiteral("RootViewController");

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

bool RootViewController::hasCamera() const
{
    return m_preview && m_preview->isRunning();
}

QWidget *RootViewController::cameraView() const
{
    return m_preview ? m_preview->cameraView() : nullptr;
}

void RootViewController::decodeImageFile(const QString &path)
{
    if (m_done)
        return;
    const quint64 request = ++m_fileRequest;
    QPointer<RootViewController> page(this);
    tide::CodePictureFile::read(path, kFormats, m_stopFileReads, [page, request](const tide::CodesRead &found) {
        if (found.outcome != tide::ReadingOutcome::Read)
            qCDebug(lcWeb) << "scanner: the picture file" << tide::describe(found.outcome);
        if (page)
            page->fileRead(request, found);
    });
}

void RootViewController::fileRead(quint64 request, const tide::CodesRead &result)
{
    using Outcome = tide::ReadingOutcome;
    if (m_done)
        return;
    // The reader ran: whatever was said of its start is past.
    if (result.outcome == Outcome::Read)
        readerRuns();
    if (result.outcome == Outcome::Read && !result.texts.isEmpty()) {
        captureOutput(result.texts);
        return;
    }
    // Only the last file asked for speaks.
    if (request != m_fileRequest)
        return;
    switch (result.outcome) {
    case Outcome::NoReader:
        readerMissing();
        return;
    case Outcome::CannotStart:
        readerCannotStart();
        return;
    case Outcome::Read:
        showHint(kNoCodeHint);
        return;
    case Outcome::Cancelled:
        return;
    default:
        // Not "no code": the file was not read to the end (none there, no
        // picture, too large, past the limits, its decoder missing).
        showHint(kCannotReadHint);
        return;
    }
}

void RootViewController::readerAnswered(const tide::CodesRead &reading)
{
    if (m_done)
        return;
    switch (reading.outcome) {
    case tide::ReadingOutcome::Read:
        readerRuns();
        if (!reading.texts.isEmpty())
            captureOutput(reading.texts);
        return;
    case tide::ReadingOutcome::CannotStart:
        readerCannotStart();
        return;
    case tide::ReadingOutcome::NoReader:
        readerMissing();
        return;
    default:
        // A frame given up on is followed by the next.
        return;
    }
}

void RootViewController::lookForReader(bool opening)
{
    // Looked up again at every opening and after each pause while it is
    // missing: a reader installed, or made a program, meanwhile is found.
    const QString reader = tide::CodeScanner::findReader();
    if (reader.isEmpty()) {
        if (opening)
            tide::CodeScannerAlerts::tellMissing();
        readerMissing();
        return;
    }
    m_readerMissing = false;
    sayCodesCanBeRead();
    // Started ahead of the first frame, at once, however its starts before
    // went (and when it has come back, for a picture file that is the next
    // thing the user tries); the page hears when it runs or does not start,
    // a start under way included.
    if (!m_running && opening)
        return;
    QPointer<RootViewController> self(this);
    tide::CodeScanner::prepare(reader, [self](tide::ReadingOutcome outcome) {
        if (self)
            self->readerAnswered({outcome, {}});
    });
}

void RootViewController::readerMissing()
{
    m_readerMissing = true;
    sayCodesCannotBeRead(kMissingHint);
    // Looked up again after the pause if the page shows then; a page that
    // has gone looks again as it comes back.
    if (m_lookingAgain || m_done)
        return;
    m_lookingAgain = true;
    tide::Scheduler::instance().after(tide::CodeScanner::retryPauseMs(), this, [this] {
        m_lookingAgain = false;
        if (m_readerMissing && !m_done && isAppeared())
            lookForReader(false);
    });
}

void RootViewController::readerCannotStart()
{
    sayCodesCannotBeRead(kCannotStartHint);
    if (m_toldCannotStart || !isAppeared())
        return;
    m_toldCannotStart = true;
    tide::CodeScannerAlerts::tellCannotStart();
}

void RootViewController::readerRuns()
{
    // An alert saying that the reader is missing or does not start is no
    // longer true, whichever visit showed it.
    tide::CodeScannerAlerts::readerRuns();
    m_readerMissing = false;
    sayCodesCanBeRead();
}

void RootViewController::sayCodesCannotBeRead(const QString &why)
{
    m_hintSaysCannotRead = true;
    showHint(why);
}

void RootViewController::sayCodesCanBeRead()
{
    if (!m_hintSaysCannotRead)
        return;
    m_hintSaysCannotRead = false;
    showHint(kRestingHint);
}

void RootViewController::showHint(const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(m_hint.data()))
        label->setText(text);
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

tide::FileChooser *RootViewController::fileChooser()
{
    // The dialog's folders and history are not kept past the run (see
    // Sandbox::setUp): it writes no file as it closes.
    if (!m_chooser) {
        m_chooser = new tide::FileChooser(view(), [](QFileDialog *dialog) {
            dialog->setWindowTitle(QStringLiteral("选择图片"));
            dialog->setFileMode(QFileDialog::ExistingFile);
            dialog->setNameFilter(QStringLiteral("图片 (*.png *.jpg *.jpeg *.gif)"));
        });
    }
    return m_chooser;
}

void RootViewController::chooseImageFile()
{
    QPointer<RootViewController> self(this);
    fileChooser()->open([self](const QString &path) {
        if (self)
            self->decodeImageFile(path);
    });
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
    qCDebug(lcWeb).noquote() << "scanner: frame centre" << centre.x() << centre.y();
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

    auto *hint = new QLabel(kRestingHint);
    hint->setTextFormat(Qt::PlainText);
    hint->setAlignment(Qt::AlignCenter);
    hint->setFont(tide::Fonts::system(15));
    hint->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // The width of the screen less a margin: the longer hint (16 characters,
    // 240 points) is wider than the frame.
    tide::setFrame(hint, QRectF(10, f.y() + f.height(), W - 20, 50));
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
    if (!m_preview)
        return;
    QPointer<RootViewController> self(this);
    // The camera shows its picture whether or not codes can be read. A
    // frame is wanted only when the reader is there and free: one it would
    // skip is not even made a picture; nor is one while the reader, which
    // did not start, waits to be tried again.
    m_running = m_preview->start(
        [self] {
            return self && !self->m_done && !self->m_readerMissing && !tide::CodeScanner::isReading()
                && !tide::CodeScanner::isHeldBack();
        },
        [self](const QImage &image) {
            if (self)
                self->frameArrived(image);
        });
}

void RootViewController::frameArrived(const QImage &image)
{
    if (m_done || image.isNull())
        return;
    // Read aside when the reader is free, skipped otherwise; the result
    // comes back through the event loop. A frame the reader gave up on is
    // followed by the next.
    QPointer<RootViewController> self(this);
    tide::CodeScanner::offerFrame(image, kFormats, [self](const tide::CodesRead &reading) {
        if (self)
            self->readerAnswered(reading);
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
    m_lineAnimation = tide::Animation::run(
        m_line, 1000, step,
        [self](bool finished) {
            if (self && finished && self->isAppeared())
                self->startLineAnimation();
        },
        tide::Animation::Linear);
}

void RootViewController::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    tide::AnalyticsKit::beginLogPageView(kPageName);
    setupCamera();
    lookForReader(true);
    startLineAnimation();
}

void RootViewController::viewDidAppear(bool animated)
{
    tide::ViewController::viewDidAppear(animated);
    // The file chooser is made ahead, while the page is up.
    fileChooser()->prepare();
}

void RootViewController::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
    if (m_lineAnimation)
        m_lineAnimation->cancel();
    // No frames while the page is out of sight; it starts again as it
    // comes back, and says again what it must.
    stopSession();
    m_toldCannotStart = false;
}
