/*
 * Keeps, for each widget, named slots that each show one remote picture by address, and for each
 * address the widgets showing it, so that what happens to an address reaches all of its slots.
 * show() fills a slot from the loader's cache or starts a load. arrived(), failed(),
 * waitsForRoom() and letGo() move an address's slots between Loading, Showing, LetGo and Failed,
 * and the paint filter brings LetGo slots back. A widget's slots go when it is destroyed, and each
 * detach asks the loader to tidy that address.
 */
#include "platform/PictureViews.h"

#include "platform/ImageLoader.h"
#include "platform/ImageView.h"
#include "platform/PictureDecoder.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <cmath>
#include <utility>

namespace tide {

PictureViews::PictureViews(ImageLoader &loader)
    : m_loader(loader)
{
}

// A visible widget whose visible region is empty, being wholly clipped or covered, does not count
// as on screen.
bool PictureViews::onScreen(const QWidget *view)
{
    return view->isVisible() && !view->visibleRegion().isEmpty();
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

// Takes the largest need of any view, width and height separately. Views with no device pixels add
// nothing, so with none left the result stays an invalid QSize. A centring ImageView ends the walk
// with the full size.
QSize PictureViews::neededSize(const QString &address, const QSize &fullSize) const
{
    QSize needed;
    for (const QWidget *view : m_viewsOf.value(address)) {
        // An image view that centres its image shows it at its own size.
        if (const auto *image = qobject_cast<const ImageView *>(view);
            image && image->contentMode() == ImageView::Center)
            return fullSize;
        const qreal ratio = view->devicePixelRatioF();
        // Rounded up: a widget 101 by 50 at ratio 1.5 gives 152 by 75.
        const QSize device(int(std::ceil(view->width() * ratio)), int(std::ceil(view->height() * ratio)));
        if (device.isEmpty())
            continue;
        needed = needed.expandedTo(scaledSize(fullSize, coveringFactor(fullSize, device)));
    }
    return needed;
}

QStringList PictureViews::waitingOnScreen() const
{
    QStringList wanted;
    for (auto view = m_views.cbegin(); view != m_views.cend(); ++view) {
        if (!onScreen(view.key()))
            continue;
        for (const Slot &slot : *view) {
            if (slot.state == Slot::LetGo && !wanted.contains(slot.address))
                wanted.append(slot.address);
        }
    }
    return wanted;
}

void PictureViews::arrived(const QString &address, const QPixmap &pixmap, qint64 earlierKey)
{
    // Every slot of the address ends as Showing. A loading slot takes the picture. A let-go or
    // failed slot takes it only while it still shows its placeholder. A showing slot takes it only
    // when earlierKey is set and matches what it shows.
    forEachSlotOf(address, [&](Slot &slot) {
        const qint64 shown = slot.current().cacheKey();
        if (slot.state == Slot::Loading) {
            slot.apply(pixmap);
        } else if (slot.state == Slot::LetGo || slot.state == Slot::Failed) {
            if (shown == slot.placeholder.cacheKey())
                slot.apply(pixmap);
        } else if (earlierKey != 0 && shown == earlierKey) {
            slot.apply(pixmap); // a larger decoding of what it shows
        }
        slot.state = Slot::Showing;
    });
}

void PictureViews::failed(const QString &address)
{
    // A slot already showing a picture keeps it.
    forEachSlotOf(address, [](Slot &slot) {
        if (slot.state != Slot::Showing)
            slot.state = Slot::Failed;
    });
}

void PictureViews::waitsForRoom(const QString &address)
{
    // A LetGo slot is asked for again when its view paints, through loadIfItFits.
    forEachSlotOf(address, [](Slot &slot) {
        if (slot.state == Slot::Loading)
            slot.state = Slot::LetGo;
    });
}

void PictureViews::letGo(const QString &address, qint64 key)
{
    forEachSlotOf(address, [key](Slot &slot) {
        if (slot.state != Slot::Showing)
            return;
        // The view's own copy goes too, unless something else was put in
        // its place meanwhile.
        if (slot.current().cacheKey() == key)
            slot.apply(slot.placeholder);
        slot.state = Slot::LetGo;
    });
}

void PictureViews::detach(QWidget *view, const QString &address)
{
    const auto views = m_viewsOf.find(address);
    if (views == m_viewsOf.end())
        return;
    // removeOne drops one entry. show() appends the view once per slot, so a view with two slots
    // for the same address stays listed for the other slot.
    views->removeOne(view);
    if (views->isEmpty())
        m_viewsOf.erase(views);
    m_loader.tidy(address);
}

void PictureViews::forget(QWidget *view)
{
    // The slots are taken out first, so the view is no longer found while its addresses are
    // detached.
    const QHash<QByteArray, Slot> places = m_views.take(view);
    for (const Slot &slot : places)
        detach(view, slot.address);
    // Trimming lets go of pictures no view shows, and so touches no view
    // (the view's parent may be in the middle of its destruction too).
    m_loader.trim();
}

void PictureViews::show(QWidget *view, const QByteArray &slotName, const QString &address, const QPixmap &placeholder,
                        Apply apply, Current current, std::function<void(const QPixmap &, bool)> done)
{
    if (!m_views.contains(view)) {
        // Painted means shown: a picture let go comes back then.
        view->installEventFilter(this);
        connect(view, &QObject::destroyed, this, [this, view] { forget(view); });
    }
    QHash<QByteArray, Slot> &places = m_views[view];
    // A slot name that already held an address gives it up before the new one is listed, even when
    // the address is the same.
    if (const auto old = places.find(slotName); old != places.end()) {
        const QString was = old->address;
        places.erase(old);
        detach(view, was);
    }
    m_viewsOf[address].append(view);
    const QPixmap cached = m_loader.cachedImage(address);
    Slot slot;
    slot.address = address;
    slot.placeholder = placeholder;
    slot.apply = std::move(apply);
    slot.current = std::move(current);
    slot.state = cached.isNull() ? Slot::Loading : Slot::Showing;
    slot.apply(cached.isNull() ? placeholder : cached);
    places.insert(slotName, std::move(slot));
    m_loader.trim();
    // With a cached picture, done runs at once with ok true, and no load starts.
    if (!cached.isNull()) {
        if (done)
            done(cached, true);
        return;
    }
    // Only while the address is still the last one asked for this place.
    QPointer<QWidget> ref(view);
    // The callback does nothing when the view is gone, done is empty, or the slot now holds
    // another address.
    m_loader.loadFor(address, view, true, [this, ref, slotName, address, done](const QPixmap &image, bool ok) {
        if (!ref || !done)
            return;
        const auto places = m_views.constFind(ref.data());
        if (places == m_views.constEnd() || places->value(slotName).address != address)
            return;
        done(image, ok);
    });
}

bool PictureViews::eventFilter(QObject *watched, QEvent *event)
{
    // Always returns false, so the paint itself goes ahead.
    if (event->type() != QEvent::Paint)
        return false;
    const auto places = m_views.find(static_cast<QWidget *>(watched));
    if (places == m_views.end())
        return false;
    QStringList wanted, shown;
    // A showing slot with a cached picture may want a larger decoding. A let-go slot whose picture
    // is still cached takes it back without a load; one whose picture is gone asks for a load.
    // Loading and failed slots are left alone.
    for (Slot &slot : *places) {
        const QPixmap pixmap = m_loader.cachedImage(slot.address);
        if (slot.state == Slot::Showing && !pixmap.isNull()) {
            shown.append(slot.address);
        } else if (slot.state == Slot::LetGo && !pixmap.isNull()) {
            if (slot.current().cacheKey() == slot.placeholder.cacheKey())
                slot.apply(pixmap);
            slot.state = Slot::Showing;
        } else if (slot.state == Slot::LetGo) {
            wanted.append(slot.address);
        }
    }
    for (const QString &address : std::as_const(wanted))
        m_loader.loadIfItFits(address);
    for (const QString &address : std::as_const(shown))
        m_loader.growIfNeeded(address);
    return false;
}

} // namespace tide
