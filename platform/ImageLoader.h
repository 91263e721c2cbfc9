#pragma once
// Pictures loaded by address (http or https) through the program's HTTP
// client, kept in a memory cache. Loads of one address that overlap share
// one request. A request that hears nothing for 30 seconds fails. Redirects
// (301, 302, 303, 307, 308) are followed, at most five in a row, to http or
// https addresses only and never from https down to http; a picture may
// safely be fetched again, so each hop is a new GET. Only a 2xx reply whose
// body is a picture is a loaded picture. A caller passes a context object; when the context is gone by
// the time the reply comes, nothing is called (a screen closed during a slow
// load is safe). For image views and buttons: the placeholder shows at once,
// the loaded picture replaces it, a failed load keeps the placeholder, and
// only the last address asked for a view may change it.
#include "platform/Button.h"

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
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

    // Calls done on the main thread with the picture (ok) or a null pixmap
    // (not ok); at once when the picture is in the cache.
    void load(const QString &address, QObject *context, Completion done);

    QPixmap cachedImage(const QString &address) const;
    void clearCache();
    // The memory cache's limit in kilobytes of decoded pixels.
    void setCacheLimitKB(int kilobytes);
    int pendingCount() const { return int(m_pending.size()); }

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
    // Caches the picture (when there is one) and tells those still waiting.
    void finished(const QString &address, const QPixmap &pixmap);

    mutable QCache<QString, QPixmap> m_cache;
    QHash<QString, QList<Waiter>> m_pending;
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
