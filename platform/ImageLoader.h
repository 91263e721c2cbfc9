#pragma once
// Pictures loaded by address (http or https) through the program's HTTP
// client, kept in memory within one budget. Loads of one address that
// overlap share one request. A request that hears nothing for 30 seconds
// fails. Redirects (301, 302, 303, 307, 308) are followed, at most five in a
// row, to http or https addresses only and never from https down to http; a
// picture may safely be fetched again, so each hop is a new GET. Only a 2xx
// reply whose body is a picture is a loaded picture.
//
// A picture is PNG, JPEG or GIF, told by its first bytes (never by the
// address or the content type) and decoded as that format alone; anything
// else (SVG included, which could name local files) is a failed load. All
// that is read from the bytes is read on threads of the loader's own
// (PictureReader: the checks, the header, the decoding), never on the main
// thread, which only receives decoded pictures. A picture whose decoded
// pixels would take more than kMaxDecodedBytes is refused before it is
// decoded.
//
// Memory: the decoded pictures held here and those being decoded together
// stay within one budget (kDefaultBudgetBytes). A picture is decoded only
// once there is room for it. A picture a view shows on the screen, or one
// asked for without a view, gets room by letting go of the pictures shown
// least recently (those no view shows first), never of one on the screen;
// a picture whose views are all out of sight takes only room to spare. A
// view whose picture was let go shows its placeholder again, and the
// picture is decoded again from its file, kept for this (within
// kKeptFileBytes; beyond that it is fetched again), when the view is
// painted: when it is scrolled back into sight, for one. A picture larger
// than the whole budget fails (the placeholder stays); one that finds no
// room waits until its view is painted, or a decoding ends, with room for
// it beside the pictures on the screen. Of the budget, pictures no view
// shows keep at most kUnshownBytes; one larger than that is let go as soon
// as the last view showing it has gone.
//
// A caller passes a context object; when the context is gone by the time
// the reply comes, nothing is called (a screen closed during a slow load is
// safe). For image views and buttons: the placeholder shows at once, the
// loaded picture replaces it, a failed load keeps the placeholder, and only
// the last address asked for a view may change it.
#include "platform/Button.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QThreadPool>
#include <functional>

class QUrl;

namespace tide {

class ImageView;

class ImageLoader : public QObject
{
    Q_OBJECT
public:
    using Completion = std::function<void(const QPixmap &image, bool ok)>;

    static ImageLoader &shared();

    static constexpr qint64 kMaxDecodedBytes = 64 * 1024 * 1024;
    static constexpr qint64 kDefaultBudgetBytes = 96 * 1024 * 1024;
    static constexpr qint64 kUnshownBytes = 32 * 1024 * 1024;
    static constexpr qint64 kKeptFileBytes = 32 * 1024 * 1024;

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
    // Addresses being fetched or decoded.
    int pendingCount() const { return int(m_pending.size()); }

    // The format a picture's bytes are in ("png", "jpeg", "gif"); empty for
    // anything else.
    static QByteArray pictureFormat(QByteArrayView bytes);
    // Tests: runs on the decoding thread before each picture decoded there.
    static void setAsideDecodeHook(std::function<void()> hook);

    // Shows the picture of the address in one place of a view (its image,
    // or a button's image or background of a state, named by `slot`): the
    // placeholder at once, the picture once it is there; `apply` puts a
    // pixmap in place, `current` tells what is there now. What
    // setImageWithURL does.
    void showInView(QWidget *view, const QByteArray &slot, const QString &address, const QPixmap &placeholder,
                    std::function<void(const QPixmap &)> apply, std::function<QPixmap()> current, Completion done);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ImageLoader();
    struct Waiter
    {
        QPointer<QObject> context;
        bool hasContext;
        Completion done;
    };
    // One place of a view that shows a picture.
    struct Slot
    {
        enum State { Loading, Showing, LetGo, Failed };
        QString address;
        QPixmap placeholder;
        std::function<void(const QPixmap &)> apply;
        std::function<QPixmap()> current;
        State state = Loading;
    };
    // What is known of one address's picture.
    struct Picture
    {
        QPixmap pixmap;          // null when not in memory
        qint64 cost = 0;         // its decoded bytes (kept when let go)
        QByteArray format, file; // the checked file, to decode it again
        QSize size;
        quint64 lastShown = 0;
        QList<QWidget *> views; // one entry per slot showing it
    };
    enum class Outcome { Loaded, Failed, NoRoom };

    // Asks for the picture of the address at url, after that many redirects.
    void fetch(const QString &address, const QUrl &url, int redirects);
    // Hands the bytes to a decoder's thread to be checked.
    void prepare(const QString &address, const QByteArray &bytes);
    // Checked bytes back on the main thread: decoded aside once there is room.
    void admit(const QString &address, const QByteArray &format, const QByteArray &file, const QSize &size);
    // A decoded picture back on the main thread.
    void decoded(const QString &address, QImage image, qint64 reserved);
    // On a decoder's thread: the first job waiting.
    static void runOneJob();
    // Keeps the picture (when there is one), puts it in the views waiting
    // for it and tells those still waiting.
    void finished(const QString &address, const QPixmap &pixmap, Outcome outcome);

    void touch(Picture &picture) { picture.lastShown = ++m_clock; }
    bool isOnScreen(const Picture &picture) const;
    // Lets go of the pictures shown least recently, and off the screen,
    // until `needed` more bytes fit; false when they cannot. Pictures that
    // views show go only when mayLetGoShown.
    bool makeRoom(qint64 needed, const QString &except, bool mayLetGoShown);
    // Whether a picture of that cost fits beside those on the screen and
    // those being decoded.
    bool fitsBesideTheScreen(qint64 cost) const;
    // Loads a picture let go again when it fits.
    void loadIfItFits(const QString &address);
    // The same for every picture let go whose view is on the screen: once a
    // decoding is over, there may be room for it.
    void retryShown();
    void letGo(const QString &address);
    // Holds the unshown pictures and the kept files within their shares.
    void trim();
    // Forgets what is known of the address when nothing needs it any more.
    void tidy(const QString &address);
    void forgetView(QWidget *view);
    void detach(QWidget *view, const QString &address);

    QHash<QString, Picture> m_pictures;
    QHash<QWidget *, QHash<QByteArray, Slot>> m_views;
    QHash<QString, QList<Waiter>> m_pending;
    qint64 m_budget = kDefaultBudgetBytes;
    qint64 m_decoded = 0;  // pictures in memory
    qint64 m_reserved = 0; // pictures being decoded
    quint64 m_clock = 0;
    QThreadPool m_decoders;
};

// The phone's setImageWithURL:placeholderImage: on image views.
void setImageWithURL(ImageView *view, const QString &address, const QPixmap &placeholder = QPixmap(),
                     ImageLoader::Completion done = {});
// The same for a button's image or background image of a state.
void setImageWithURL(Button *button, const QString &address, int state, const QPixmap &placeholder = QPixmap(),
                     ImageLoader::Completion done = {});
void setBackgroundImageWithURL(Button *button, const QString &address, int state,
                               const QPixmap &placeholder = QPixmap(), ImageLoader::Completion done = {});

} // namespace tide
