#pragma once
// Pictures loaded by address (http or https) through the program's HTTP
// client, kept in a memory cache. Loads of one address that overlap share
// one request. A request that hears nothing for 30 seconds fails. Redirects
// (301, 302, 303, 307, 308) are followed, at most five in a row, to http or
// https addresses only and never from https down to http; a picture may
// safely be fetched again, so each hop is a new GET. Only a 2xx reply whose
// body is a picture is a loaded picture.
//
// A picture is PNG, JPEG or GIF, told by its first bytes (never by the
// address or the content type) and decoded as that format alone; anything
// else (SVG included, which could name local files) is a failed load. A
// picture whose decoded pixels would take more than kMaxDecodedBytes is
// refused before it is decoded; one over kDecodeAsideBytes is decoded on a
// thread of the loader's own, so the main thread goes on meanwhile.
//
// The cache holds kilobytes of decoded pixels up to its limit; a picture
// larger than the whole cache is still kept while a view (or context) that
// asked for it lives, so the page showing it does not fetch it again.
//
// A caller passes a context object; when the context is gone by the time
// the reply comes, nothing is called (a screen closed during a slow load is
// safe). For image views and buttons: the placeholder shows at once, the
// loaded picture replaces it, a failed load keeps the placeholder, and only
// the last address asked for a view may change it.
#include "platform/Button.h"

#include <QCache>
#include <QHash>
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
    static constexpr qint64 kDecodeAsideBytes = 1024 * 1024;

    // Calls done on the main thread with the picture (ok) or a null pixmap
    // (not ok); at once when the picture is in the cache.
    void load(const QString &address, QObject *context, Completion done);

    // The picture of the address when it is in memory; a null pixmap when
    // not. With a holder, a picture kept beyond the cache is kept for it too.
    QPixmap cachedImage(const QString &address, QObject *holder = nullptr);
    void clearCache();
    // The memory cache's limit in kilobytes of decoded pixels.
    void setCacheLimitKB(int kilobytes);
    // Addresses being fetched or decoded.
    int pendingCount() const { return int(m_pending.size()); }

    // The format a picture's bytes are in ("png", "jpeg", "gif"); empty for
    // anything else.
    static QByteArray pictureFormat(QByteArrayView bytes);
    // Tests: runs on the decoding thread before each picture decoded there.
    static void setAsideDecodeHook(std::function<void()> hook);

private:
    ImageLoader();
    struct Waiter
    {
        QPointer<QObject> context;
        bool hasContext;
        Completion done;
    };
    // Asks for the picture of the address at url, after that many redirects.
    void fetch(const QString &address, const QUrl &url, int redirects);
    // Decodes a reply's body, here or aside, then finishes.
    void decode(const QString &address, const QByteArray &bytes);
    // On a decoder's thread: decodes the first large picture waiting.
    static void decodeOneAside();
    // Caches the picture (when there is one) and tells those still waiting.
    void finished(const QString &address, const QPixmap &pixmap);
    // Drops the kept pictures of that address whose holders are all gone.
    void prune(const QString &address);
    void keepFor(const QString &address, QObject *holder);

    // A picture larger than the cache, kept for those showing it.
    struct Kept
    {
        QPixmap pixmap;
        QList<QPointer<QObject>> holders;
    };

    QCache<QString, QPixmap> m_cache;
    QHash<QString, Kept> m_kept;
    QHash<QString, QList<Waiter>> m_pending;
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
