#pragma once
// The code scanner: the camera picture behind a scan frame with a moving
// line; reads QR codes and the bar codes Code 128, EAN-8 and EAN-13, hands
// the text of the first code read to its delegate and closes itself
// (unanimated). Without a camera (or without access to it) the page shows its
// frame over an empty picture; a code can then be read from a picture file
// ("从图片识别", bottom right). Frames and picture files are read beside the
// main thread by the code reader's process (platform/engines/CodeScanner.h); a frame
// that comes while a reading is under way is skipped, and none is taken while
// the reader, which did not start, waits to be tried again. While the
// reader's program is missing the camera still shows its picture, the hint
// says that codes cannot be read here, and the program is looked for again
// after each retry pause: a reader put back meanwhile reads the next frame.
#include "common/WeakInterface.h"
#include "navigation/CodeDelegate.h"
#include "platform/Text.h"
#include "platform/engines/CodeReading.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>

namespace tide {
class Animation;
class Button;
class CameraPreview;
class FileChooser;
} // namespace tide

class RootViewController : public tide::ViewController
{
    Q_OBJECT
public:
    explicit RootViewController(QObject *parent = nullptr);
    ~RootViewController() override;

    CodeDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(CodeDelegate *delegate) { m_delegate = delegate; }

    // Reads a picture file aside (platform/engines/CodePictureFile.h), as a camera
    // frame is read, while the page goes on: a code found goes to
    // captureOutput; otherwise the hint below the frame says why none was
    // found: the picture holds none (or is no picture the page reads), it
    // could not be read within the code reader's limits, or codes cannot be
    // read now (the reader is missing, or does not start). A quit never
    // waits for a file being read or decoded, nor for its codes being read.
    void decodeImageFile(const QString &path);

    // The first result: stops the camera, tells the delegate, closes the page
    // without animation. Later results are ignored.
    void captureOutput(const QStringList &metadataObjects);
    // Opens a file chooser for a picture to read (made ahead while the
    // page is up: platform/ui/FileChooser.h).
    void chooseImageFile();
    // The page's file chooser, made with the page's view.
    tide::FileChooser *fileChooser();

    bool hasCamera() const;
    // The camera's picture: made only when there is a camera, and gone
    // with the page.
    QWidget *cameraView() const;
    bool isRunning() const { return m_running; }
    tide::ImageView *logoImageView() const { return m_logoImageView; }
    QWidget *line() const { return m_line; }
    QList<QWidget *> dimmingViews() const { return m_dimming; }
    QWidget *hintLabel() const { return m_hint; }
    // The scan line's offset below its resting place (10 to fh - 20).
    qreal lineTranslation() const { return m_translation; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void setupCamera();
    void stopSession();
    void startLineAnimation();
    void frameArrived(const QImage &image);
    // What was read from the picture file of that request.
    void fileRead(quint64 request, const tide::CodesRead &result);
    // What the code reader said of a camera frame, or of its start (Read:
    // it runs).
    void readerAnswered(const tide::CodesRead &reading);
    // Looks the code reader's program up (at each opening, when it is
    // missing after each retry pause) and, when it is there, starts it ahead
    // of the first frame: as the page opens with a camera, and as it comes
    // back. Tells the user once a visit, as the page opens, that it is
    // missing.
    void lookForReader(bool opening);
    // The code reader's program is not there: the hint says that codes
    // cannot be read here, no frame is asked for, and the program is looked
    // for again after the retry pause while the page shows.
    void readerMissing();
    // The code reader does not start: the hint says that codes cannot be
    // read now, and an alert says why, once a visit.
    void readerCannotStart();
    // The code reader runs (again): the hint is the page's own once more,
    // and the alerts saying that it is missing or does not start go, those
    // that still stand.
    void readerRuns();
    // The hint says why codes cannot be read, or (when it said so) is the
    // page's own again.
    void sayCodesCannotBeRead(const QString &why);
    void sayCodesCanBeRead();
    void showHint(const QString &text);

    tide::WeakInterface<CodeDelegate> m_delegate;
    QPointer<tide::CameraPreview> m_preview;
    QPointer<tide::ImageView> m_logoImageView;
    QPointer<QWidget> m_line;
    QPointer<QWidget> m_hint;
    QList<QWidget *> m_dimming;
    QPointer<tide::Animation> m_lineAnimation;
    QPointer<tide::FileChooser> m_chooser;
    qreal m_translation = 10;
    bool m_running = false;
    bool m_done = false;
    bool m_hintSaysCannotRead = false; // the hint says why codes cannot be read
    bool m_readerMissing = false;      // the reader's program was not there when last looked up
    bool m_lookingAgain = false;       // it is looked up again after the retry pause
    bool m_toldCannotStart = false;    // the alert said so in this visit
    quint64 m_fileRequest = 0;         // the last picture file asked to be read
    // Raised as the page goes: a picture file being decoded is given up.
    std::shared_ptr<std::atomic<bool>> m_stopFileReads = std::make_shared<std::atomic<bool>>(false);
};
