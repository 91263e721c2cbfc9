#pragma once
// The picture loader's binding to views: each place of a view that shows a
// remote picture (an image view's image, a button's image or background of
// a state) and what it shows now. The placeholder shows at once, the
// loaded picture replaces it, a failed load keeps the placeholder, and only
// the last address asked for a place may change it. A place whose picture
// was unloaded (its memory given to other pictures) shows its placeholder
// again until the picture is back: when the view is painted (scrolled back
// into sight, for one), the loader is asked for it again.
//
// The views also say how large a picture must be: the largest size, in
// device pixels, that one of them shows it at (neededSize).
#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

namespace tide {

class PictureViews : public QObject
{
public:
    using Apply = std::function<void(const QPixmap &)>;
    using Current = std::function<QPixmap()>;
    using Done = std::function<void(const QPixmap &image, bool ok)>;

    // What the views ask of the loader that keeps the pictures.
    class Source
    {
    public:
        // The picture of the address when it is in memory (it counts as
        // shown now); a null pixmap when not.
        virtual QPixmap pictureInMemory(const QString &address) = 0;
        // Loads the picture for a place of the view; done hears the outcome.
        virtual void loadForView(const QString &address, QWidget *view, Done done) = 0;
        // No place of a view shows the address any more.
        virtual void noLongerShown(const QString &address) = 0;
        // Places were bound or went.
        virtual void placesChanged() = 0;
        // A place on the screen whose picture was unloaded was painted.
        virtual void unloadedOnScreen(const QString &address) = 0;
        // A place showing the picture was painted.
        virtual void shownOnScreen(const QString &address) = 0;
        // A place waiting for the picture's first arrival was painted: it
        // is on the screen now.
        virtual void awaitedOnScreen(const QString &address) = 0;

    protected:
        ~Source() = default;
    };

    explicit PictureViews(Source &source);

    // Binds the place of the view to the address (what setImageWithURL does: see
    // platform/pictures/RemoteImage.h).
    void show(QWidget *view, const QByteArray &placeName, const QString &address, const QPixmap &placeholder,
              Apply apply, Current current, Done done);

    // The picture of the address is here: the places waiting for it show it,
    // and so do those that showed its earlier decoding (of that cache key).
    void arrived(const QString &address, const QPixmap &pixmap, qint64 earlierKey);
    // It failed: the places waiting keep their placeholders.
    void failed(const QString &address);
    // It waits for room: its places show it once it comes.
    void waitsForRoom(const QString &address);
    // It was unloaded: the places showing it (that pixmap) show their
    // placeholders again.
    void unloaded(const QString &address, qint64 key);

    // Whether a view shows the address, and whether one shows it on the
    // screen now.
    bool isShown(const QString &address) const { return !m_viewsOf.value(address).isEmpty(); }
    bool isOnScreen(const QString &address) const;
    // How soon the address's picture is wanted by the views showing it
    // (PictureUrgency): kOnScreen when one of them is on the screen, else
    // how far the nearest one lies from it, in points; kHidden when they
    // are all hidden, kUnwanted when no view shows it.
    qint64 urgency(const QString &address) const;
    // The largest size a view shows a picture of that full size at, in
    // device pixels; empty when no view with a size shows it.
    QSize neededSize(const QString &address, const QSize &fullSize) const;
    // The addresses whose places on the screen wait for them.
    QStringList unloadedOnScreen() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One place of a view showing the picture of an address.
    struct Place
    {
        enum State {
            Awaiting, // the placeholder shows until the picture comes
            Showing,  // the picture shows
            Unloaded, // the picture went from memory: the placeholder shows until the view is painted
            Failed,   // the picture could not be had: the placeholder stays
        };
        QString address;
        QPixmap placeholder;
        Apply apply;
        Current current;
        State state = Awaiting;
    };
    static bool onScreen(const QWidget *view);
    static qint64 distanceFromScreen(const QWidget *view);
    // Calls fn for each place of a view that shows that address.
    template <typename Fn>
    void forEachPlaceShowing(const QString &address, Fn fn)
    {
        for (QWidget *view : m_viewsOf.value(address)) {
            const auto places = m_places.find(view);
            if (places == m_places.end())
                continue;
            for (Place &place : *places) {
                if (place.address == address)
                    fn(place);
            }
        }
    }
    void forget(QWidget *view);
    void detach(QWidget *view, const QString &address);

    Source &m_source;
    QHash<QWidget *, QHash<QByteArray, Place>> m_places;
    QHash<QString, QList<QWidget *>> m_viewsOf; // one entry per place showing it
};

} // namespace tide
