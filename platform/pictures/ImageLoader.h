#pragma once
// Pictures loaded by address (http or https) through the program's HTTP
// client (PictureFetcher: redirects, time-out, the bytes of a download),
// kept in memory within one budget. Loads of one address that overlap share
// one request. Only a 2xx reply whose body is a picture is a loaded picture.
//
// A picture is PNG, JPEG or GIF, told by its first bytes (never by the
// address or the content type) and decoded as that format alone; anything
// else (SVG included, which could name local files) is a failed load. All
// that is read from the bytes is read beside the main thread (PictureJobs:
// PictureReader's walks on a thread of their own, PictureDecoder's decodes
// on two others), and the main thread only receives decoded pictures. A
// picture whose decoded pixels would take more than kMaxDecodedBytes at full
// size is refused before it is decoded, and so is one whose decode would
// cost more than the pictures' whole budget.
//
// Size: a picture is decoded at the largest size, in device pixels, that a
// view shows it at (PictureViews::neededSize); one that no view with a size
// shows fits in kUnviewedSide pixels a side. Its pixmap keeps the picture's
// own size in points (a smaller decoding has a device pixel ratio below 1),
// so that it lays out and shows as the whole picture would. A view that
// grows past the size decoded has it decoded again, larger, when painted.
//
// Memory: the decoded pictures held here and those being decoded (their
// pixels and the decoders' own buffers: PictureDecoder::workingBytes)
// together stay within one budget (kDefaultBudgetBytes). A picture is
// decoded only once there is room for it. A picture a view shows on the
// screen, or one asked for without a view, gets room by unloading the
// pictures shown least recently (those no view shows first), never of one on
// the screen; a picture whose views are all out of sight takes only room to
// spare. A view whose picture was unloaded shows its placeholder again, and
// the picture is decoded again from its file, kept for this, when the view
// is painted: when it is scrolled back into sight, for one. A picture that
// finds no room waits (its callers are told only once it shows or fails)
// until its view is painted, or a decoding ends, with room for it beside the
// pictures on the screen. Of the budget, pictures no view shows keep at most
// kUnshownBytes; one larger than that is unloaded as soon as the last view
// showing it has gone.
//
// Bytes: the files are bounded apart from the pixels. Downloads in flight
// (each counted at the most it may bring, PictureFetcher::kMaxFileBytes),
// files being walked and the files kept, trimmed, to decode pictures again
// stay within kFileBytes together, the kept files within kKeptFileBytes; a
// download waits for room, and kept files go, those of the pictures shown
// least recently first, to make it. A picture no view shows any more keeps
// its file as long as the share has room (a list's row that comes back
// needs no request). A picture whose kept file went is fetched again when
// it is wanted, and the log says that the file went for memory. With the
// program's own memory (about 60 MB) this keeps the whole program within
// 250 MB whatever the pictures are: 96 MiB of pixels and decoders, 64 MiB of
// files, and the copy a reply's body may have while it grows.
//
// Order: the screen first. A list asks for every row's picture as it is
// built; what goes first is decided when a download or a thread is free,
// by how soon each picture is wanted then (urgency(): on the screen, asked
// for without a view, then by how far its views lie from the screen; see
// PictureUrgency). What gives way to the screen is what has not begun:
// downloads not yet sent, and checks and decodes not yet started, wait
// while more urgent ones go; and a decode under way whose views have all
// left the screen gives way to one on it that would otherwise wait (put
// back, not dropped, and done again when nothing more urgent waits; its
// file is here). A download once sent is never given up to give way
// (PictureFetcher): it ends, and its bytes serve its picture; when no view
// shows the picture any more by then (a list's row reused for another
// row), the file is kept, trimmed, and nothing is decoded. A picture that
// no view shows and nobody waits for any more is not fetched. A view that
// waits for its picture and is painted (scrolled into sight) has the order
// looked at again at once.
//
// A caller passes a context object; when the context is gone by the time
// the reply comes, nothing is called (a screen closed during a slow load is
// safe).
#include "platform/pictures/PictureFetcher.h"
#include "platform/pictures/PictureJobs.h"
#include "platform/pictures/PictureReader.h"
#include "platform/pictures/PictureViews.h"
#include "platform/pictures/RemoteImage.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <functional>

namespace tide {

class ImageLoader : public QObject, private PictureViews::Source
{
    Q_OBJECT
public:
    using Completion = ImageCompletion;

    static ImageLoader &shared();

    static constexpr qint64 kMaxDecodedBytes = 64 * 1024 * 1024;
    static constexpr qint64 kDefaultBudgetBytes = 96 * 1024 * 1024;
    static constexpr qint64 kUnshownBytes = 32 * 1024 * 1024;
    static constexpr qint64 kFileBytes = 64 * 1024 * 1024;
    static constexpr qint64 kKeptFileBytes = 32 * 1024 * 1024;
    static constexpr int kUnviewedSide = 2048;

    // Calls done on the main thread with the picture (ok) or a null pixmap
    // (not ok); at once when the picture is in memory.
    void load(const QString &address, QObject *context, Completion done);

    // The picture of the address when it is in memory; a null pixmap when
    // not.
    QPixmap cachedImage(const QString &address);
    void clearCache();
    // The budget of decoded pictures, in bytes (tests).
    void setBudgetBytes(qint64 bytes);
    qint64 budgetBytes() const { return m_budget; }
    // The bytes of the decoded pictures held and of those being decoded.
    qint64 decodedBytes() const { return m_decoded + m_reserved; }
    // The bytes of the files: downloads in flight (at the most they may
    // bring), files being walked and files kept.
    qint64 fileBytes() const { return m_keptBytes + m_walkingBytes + m_fetcher.bytesInFlight(); }
    // Addresses being fetched or decoded.
    int pendingCount() const { return int(m_pending.size()); }

    // Tests: runs on the decoding thread before each picture decoded there
    // (see PictureJobs::setAsideDecodeHookForTests).
    static void setAsideDecodeHookForTests(PictureJobs::DecodeHook hook);

    // Shows the picture of the address in one place of a view (its image,
    // or a button's image or background of a state, named by `placeName`):
    // the placeholder at once, the picture once it is there; `apply` puts a
    // pixmap in place, `current` tells what is there now. What
    // setImageWithURL does.
    void showInView(QWidget *view, const QByteArray &placeName, const QString &address, const QPixmap &placeholder,
                    std::function<void(const QPixmap &)> apply, std::function<QPixmap()> current, Completion done);

private:
    ImageLoader();

    // What the views ask (PictureViews::Source).
    QPixmap pictureInMemory(const QString &address) override { return cachedImage(address); }
    void loadForView(const QString &address, QWidget *view, Completion done) override;
    void noLongerShown(const QString &address) override { forgetIfUnused(address); }
    void placesChanged() override
    {
        keepWithinShares();
        screenChanged();
    }
    void unloadedOnScreen(const QString &address) override { reloadIfItFits(address); }
    void shownOnScreen(const QString &address) override { growIfNeeded(address); }
    void awaitedOnScreen(const QString &) override { screenChanged(); }

    // How soon the address's picture is wanted (PictureUrgency): as its
    // views say, or on the screen when a caller without a view waits for it.
    qint64 urgency(const QString &address) const;
    // Once the event loop turns: the downloads and the work beside the main
    // thread look at the screen again, so that what shows on it goes first.
    void screenChanged();

    struct Waiter
    {
        QPointer<QObject> context;
        bool hasContext;
        bool forView; // asked by a view's place, which shows it
        Completion done;
    };
    // What is known of one address's picture.
    struct Picture
    {
        QPixmap pixmap;               // null when not in memory
        qint64 cost = 0;              // its decoded bytes
        PictureReader::Prepared file; // kept, trimmed, to decode it again; invalid when not
        QSize fullSize;
        quint64 lastShown = 0;
    };
    enum class Outcome { Loaded, Failed, NoRoom };

    void loadFor(const QString &address, QObject *context, bool forView, Completion done);
    // Decodes the kept file again, or fetches the file when it went.
    void decodeAgain(const QString &address);
    void fetchFile(const QString &address);
    // Checked bytes back on the main thread.
    void walked(const QString &address, const PictureReader::Prepared &prepared);
    // Decoded aside once there is room.
    void decodeWhenRoom(const QString &address);
    // A decoding back on the main thread.
    void decoded(const QString &address, PictureDecoder::Result result, qint64 reserved);
    // Tells the views and those waiting.
    void finished(const QString &address, const QPixmap &pixmap, Outcome outcome, qint64 earlierKey = 0);

    // The size the address's picture is decoded at.
    QSize targetSize(const QString &address, const QSize &fullSize) const;
    void touch(Picture &picture) { picture.lastShown = ++m_clock; }
    void touch(const QString &address);
    // Unloads the pictures shown least recently, and off the screen,
    // until `needed` more bytes fit; false when they cannot. Pictures that
    // views show go only when mayUnloadShown.
    bool makeRoom(qint64 needed, const QString &except, bool mayUnloadShown);
    // Whether a picture of that cost fits beside those on the screen and
    // those being decoded.
    bool fitsBesideTheScreen(qint64 cost) const;
    // Drops kept files, oldest first, until `needed` more bytes of files
    // fit; false when they cannot.
    bool makeFileRoom(qint64 needed);
    // The address of the kept file whose picture was shown least recently;
    // null when no file is kept.
    QString leastRecentlyShownFile() const;
    void dropFile(Picture &picture);
    // Drops the address's kept file to make room, and remembers that it
    // went: fetched again, it says so in the log.
    void letFileGo(const QString &address);
    // Loads an unloaded picture again when it fits.
    void reloadIfItFits(const QString &address);
    // A picture shown smaller than a view now needs is decoded again.
    void growIfNeeded(const QString &address);
    // The same as reloadIfItFits for every unloaded picture whose view is on
    // the screen: once a decoding is over, there may be room for it.
    void reloadUnloadedOnScreen();
    // Gives the picture's memory back; its views show their placeholders.
    void unload(const QString &address);
    // Holds the unshown pictures and the kept files within their shares.
    void keepWithinShares();
    // Forgets what is known of the address when nothing needs it any more.
    void forgetIfUnused(const QString &address);

    // Addresses whose files were let go for memory (the last so many).
    static constexpr qsizetype kRememberedLetGo = 4096;
    QSet<QString> m_filesLetGo;
    QHash<QString, Picture> m_pictures;
    QHash<QString, QList<Waiter>> m_pending;
    // Those told nothing yet of a picture that waits for room.
    QHash<QString, QList<Waiter>> m_waitingForRoom;
    qint64 m_budget = kDefaultBudgetBytes;
    qint64 m_decoded = 0;  // pictures in memory
    qint64 m_reserved = 0; // pictures being decoded
    qint64 m_keptBytes = 0;
    qint64 m_walkingBytes = 0;
    quint64 m_clock = 0;
    bool m_screenChangeQueued = false;
    PictureFetcher m_fetcher;
    PictureJobs m_jobs;
    PictureViews m_views;
};

} // namespace tide
