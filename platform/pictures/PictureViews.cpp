/*
 * Keeps track of which widgets show which picture addresses, each in named places whose callbacks,
 * placeholder and state (Awaiting, Unloaded, Failed, Showing) are kept here. Two maps are held in
 * step: m_places maps each view to its places by name, and m_viewsOf maps each address to the
 * views showing it. show() adds a place, shows the picture in memory or the placeholder, and asks
 * the Source to load. The Source's outcomes come back through arrived(), failed(), waitsForRoom()
 * and unloaded(), and a paint filter asks again for pictures that were let go while their view was
 * shown.
 */
#include "platform/pictures/PictureViews.h"

#include "platform/pictures/PictureDecoder.h"
#include "platform/pictures/PictureUrgency.h"
#include "platform/ui/ImageView.h"

#include <QEvent>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <utility>

namespace tide {

PictureViews::PictureViews(Source &source)
    : m_source(source)
{
}

bool PictureViews::onScreen(const QWidget *view)
{
    // isVisible() is false when the view or any parent is hidden, and visibleRegion() is empty
    // when the view is clipped out or covered whole.
    return view->isVisible() && !view->visibleRegion().isEmpty();
}

qint64 PictureViews::distanceFromScreen(const QWidget *view)
{
    // A hidden view, or one in a hidden window, ranks with kHidden, behind every view that is only
    // scrolled away.
    if (!view->isVisible())
        return PictureUrgency::kHidden;
    // The view's rectangle clipped by each of its parents in turn: where it
    // falls wholly outside one (a row scrolled out of its list), the gap
    // between them is how far it lies from the screen.
    QRect area = view->rect();
    // Each step moves the rectangle into the parent's coordinates and then clips it. Example: a
    // row 40 high at y 1200 in a viewport 500 high gives dy = 1200 - 499 = 701, so the result is
    // 702.
    for (const QWidget *w = view; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        area.translate(w->pos());
        const QRect bounds = w->parentWidget()->rect();
        if (!area.intersects(bounds)) {
            const int dx = std::max({0, bounds.left() - area.right(), area.left() - bounds.right()});
            const int dy = std::max({0, bounds.top() - area.bottom(), area.top() - bounds.bottom()});
            // Adding one keeps even the nearest view off the screen above kOnScreen (0).
            return 1 + std::max(dx, dy);
        }
        area &= bounds;
    }
    // Within its window: on the screen unless something covers it whole.
    return onScreen(view) ? PictureUrgency::kOnScreen : 1;
}

qint64 PictureViews::urgency(const QString &address) const
{
    // An address that no view shows gets kUnwanted. If all of its views are hidden, the result
    // stays kHidden.
    const auto views = m_viewsOf.constFind(address);
    if (views == m_viewsOf.constEnd())
        return PictureUrgency::kUnwanted;
    qint64 nearest = PictureUrgency::kHidden;
    for (const QWidget *view : *views) {
        nearest = std::min(nearest, distanceFromScreen(view));
        // Nothing ranks below kOnScreen, so the rest need not be measured.
        if (nearest == PictureUrgency::kOnScreen)
            break;
    }
    return nearest;
}

bool PictureViews::isOnScreen(const QString &address) const
{
    const auto views = m_viewsOf.constFind(address);
    if (views == m_viewsOf.constEnd())
        return false;
    for (const QWidget *view : *views) {
        if (onScreen(view))
            return true;
    }
    return false;
}

QSize PictureViews::neededSize(const QString &address, const QSize &fullSize) const
{
    QSize needed;
    // The largest covering size over the address's views, in device pixels. For example, a 100 x
    // 50 view at ratio 2 counts as 200 x 100. The result is an empty QSize when no view has an
    // area.
    for (const QWidget *view : m_viewsOf.value(address)) {
        // An image view that centres its image shows it at its own size.
        if (const auto *image = qobject_cast<const ImageView *>(view);
            image && image->contentMode() == ImageView::Center)
            return fullSize;
        const qreal ratio = view->devicePixelRatioF();
        const QSize device(int(std::ceil(view->width() * ratio)), int(std::ceil(view->height() * ratio)));
        if (device.isEmpty())
            continue;
        needed = needed.expandedTo(scaledSize(fullSize, coveringFactor(fullSize, device)));
    }
    return needed;
}

QStringList PictureViews::unloadedOnScreen() const
{
    QStringList wanted;
    // Each address is listed once, even when several views on the screen show it.
    for (auto view = m_places.cbegin(); view != m_places.cend(); ++view) {
        if (!onScreen(view.key()))
            continue;
        for (const Place &place : *view) {
            if (place.state == Place::Unloaded && !wanted.contains(place.address))
                wanted.append(place.address);
        }
    }
    return wanted;
}

void PictureViews::arrived(const QString &address, const QPixmap &pixmap, qint64 earlierKey)
{
    // An Awaiting place always takes the pixmap. An Unloaded or Failed place takes it only while
    // it still shows its placeholder. A Showing place takes it only when it shows the earlier
    // decoding with key earlierKey. Every place ends up Showing.
    forEachPlaceShowing(address, [&](Place &place) {
        const qint64 shown = place.current().cacheKey();
        if (place.state == Place::Awaiting) {
            place.apply(pixmap);
        } else if (place.state == Place::Unloaded || place.state == Place::Failed) {
            if (shown == place.placeholder.cacheKey())
                place.apply(pixmap);
        } else if (earlierKey != 0 && shown == earlierKey) {
            place.apply(pixmap); // a larger decoding of what it shows
        }
        place.state = Place::Showing;
    });
}

void PictureViews::failed(const QString &address)
{
    // A place already Showing keeps its picture, even if a later load fails.
    forEachPlaceShowing(address, [](Place &place) {
        if (place.state != Place::Showing)
            place.state = Place::Failed;
    });
}

void PictureViews::waitsForRoom(const QString &address)
{
    // Setting the place back to Unloaded lets the next paint of its view ask for the picture
    // again.
    forEachPlaceShowing(address, [](Place &place) {
        if (place.state == Place::Awaiting)
            place.state = Place::Unloaded;
    });
}

void PictureViews::unloaded(const QString &address, qint64 key)
{
    // Places that do not show the picture have nothing to let go.
    forEachPlaceShowing(address, [key](Place &place) {
        if (place.state != Place::Showing)
            return;
        // The view's own copy goes too, unless something else was put in
        // its place meanwhile.
        if (place.current().cacheKey() == key)
            place.apply(place.placeholder);
        place.state = Place::Unloaded;
    });
}

void PictureViews::detach(QWidget *view, const QString &address)
{
    const auto views = m_viewsOf.find(address);
    if (views == m_viewsOf.end())
        return;
    views->removeOne(view);
    if (views->isEmpty())
        m_viewsOf.erase(views);
    // The Source is told after each removal, even when other views still show the address.
    m_source.noLongerShown(address);
}

void PictureViews::forget(QWidget *view)
{
    // The view's places are taken out before detaching, so detach() never meets them in m_places
    // again.
    const QHash<QByteArray, Place> places = m_places.take(view);
    for (const Place &place : places)
        detach(view, place.address);
    // Trimming lets go of pictures no view shows, and so touches no view
    // (the view's parent may be in the middle of its destruction too).
    m_source.placesChanged();
}

void PictureViews::show(QWidget *view, const QByteArray &placeName, const QString &address, const QPixmap &placeholder,
                        Apply apply, Current current, Done done)
{
    // The filter and the destroyed connection are set up once for each view, with its first place.
    if (!m_places.contains(view)) {
        // Painted means shown: an unloaded picture comes back then.
        view->installEventFilter(this);
        connect(view, &QObject::destroyed, this, [this, view] { forget(view); });
    }
    QHash<QByteArray, Place> &places = m_places[view];
    // A place given a new address leaves the old address's views first. This keeps m_viewsOf
    // holding the view once for each place.
    if (const auto old = places.find(placeName); old != places.end()) {
        const QString was = old->address;
        places.erase(old);
        detach(view, was);
    }
    m_viewsOf[address].append(view);
    const QPixmap cached = m_source.pictureInMemory(address);
    Place place;
    place.address = address;
    place.placeholder = placeholder;
    place.apply = std::move(apply);
    place.current = std::move(current);
    place.state = cached.isNull() ? Place::Awaiting : Place::Showing;
    // apply is called before the place is stored, and done is only called after placesChanged().
    place.apply(cached.isNull() ? placeholder : cached);
    places.insert(placeName, std::move(place));
    m_source.placesChanged();
    if (!cached.isNull()) {
        if (done)
            done(cached, true);
        return;
    }
    // Only while the address is still the last one asked for this place.
    QPointer<QWidget> ref(view);
    // The callback runs done only if the view still exists and this place still asks for the same
    // address. A load that a later show() replaced is dropped.
    m_source.loadForView(address, view, [this, ref, placeName, address, done](const QPixmap &image, bool ok) {
        if (!ref || !done)
            return;
        const auto places = m_places.constFind(ref.data());
        if (places == m_places.constEnd() || places->value(placeName).address != address)
            return;
        done(image, ok);
    });
}

bool PictureViews::eventFilter(QObject *watched, QEvent *event)
{
    // Returning false always lets the paint go ahead.
    if (event->type() != QEvent::Paint)
        return false;
    const auto places = m_places.find(static_cast<QWidget *>(watched));
    if (places == m_places.end())
        return false;
    // Addresses are gathered first, so the Source is only called once the loop over this view's
    // places has ended.
    QStringList wanted, shown, awaited;
    for (Place &place : *places) {
        if (place.state == Place::Awaiting) {
            awaited.append(place.address);
            continue;
        }
        const QPixmap pixmap = m_source.pictureInMemory(place.address);
        if (place.state == Place::Showing && !pixmap.isNull()) {
            shown.append(place.address);
        } else if (place.state == Place::Unloaded && !pixmap.isNull()) {
            // An Unloaded place only takes the picture in memory if it still shows its
            // placeholder, so a picture applied meanwhile is kept.
            if (place.current().cacheKey() == place.placeholder.cacheKey())
                place.apply(pixmap);
            place.state = Place::Showing;
        } else if (place.state == Place::Unloaded) {
            // The picture is neither shown nor in memory, so the Source is asked to load it again.
            wanted.append(place.address);
        }
    }
    for (const QString &address : std::as_const(wanted))
        m_source.unloadedOnScreen(address);
    for (const QString &address : std::as_const(shown))
        m_source.shownOnScreen(address);
    for (const QString &address : std::as_const(awaited))
        m_source.awaitedOnScreen(address);
    return false;
}

} // namespace tide
