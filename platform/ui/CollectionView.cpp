/*
 * Lays out headers and items in sections of wrapped lines and keeps live views only for what lies
 * in or near the visible area. layout asks the data-source callbacks for counts and sizes and
 * records each section's frames plus a list of non-empty entries ordered by top edge; tile, run on
 * every scroll and after loads, picks the entries in range, sends views that left it back to
 * per-identifier reuse queues, and asks the data source for the rest through place. The data
 * source's view callbacks are expected to call dequeueReusableCell or dequeueReusableHeader, which
 * take a queued view or make one from a registered factory.
 */
#include "platform/ui/CollectionView.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <utility>

namespace tide {

namespace {
constexpr qreal kFit = 0.001; // rounding slack when items fill a line exactly
// Dynamic properties on the views: the reuse identifier, whether the view was ever placed (counted
// and given its tap handler once), and whether it waits in a queue.
constexpr const char *kReuseProperty = "tideReuseIdentifier";
constexpr const char *kSeenProperty = "tideCollectionSeen";
constexpr const char *kQueuedProperty = "tideCollectionQueued";
// A queue keeps at least this many views of an identifier for reuse.
constexpr int kLeastKept = 8;
} // namespace

CollectionViewCell::CollectionViewCell(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
    , m_contentView(new QWidget(this))
{
    setFrame(this, frame);
    setFrame(m_contentView, QRectF(0, 0, frame.width(), frame.height()));
}

bool CollectionViewCell::takeSuppressedSelection()
{
    const bool suppressed = m_suppressSelection;
    m_suppressSelection = false;
    return suppressed;
}

void CollectionViewCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QRectF own = frame(this);
    setFrame(m_contentView, QRectF(0, 0, own.width(), own.height()));
}

CollectionReusableView::CollectionReusableView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    setFrame(this, frame);
}

CollectionView::CollectionView(QWidget *parent)
    : ScrollView(parent)
{
    connect(this, &ScrollView::didScroll, this, &CollectionView::tile);
}

CollectionView::CollectionView(const QRectF &frame, QWidget *parent)
    : CollectionView(parent)
{
    setFrame(this, frame);
}

CollectionView::~CollectionView() = default;

qreal CollectionView::buildAhead() const
{
    // A negative setting means a quarter of the scroll frame's height, e.g. 200 points above and
    // below for a height of 800.
    return m_buildAhead >= 0 ? m_buildAhead : scrollFrame().height() / 4;
}

// ---- Reuse ----

void CollectionView::registerCell(const QString &identifier, CellFactory factory)
{
    m_cellFactories.insert(identifier, std::move(factory));
}

void CollectionView::registerHeader(const QString &identifier, CellFactory factory)
{
    m_headerFactories.insert(identifier, std::move(factory));
}

void CollectionView::setReuseIdentifier(QWidget *view, const QString &identifier)
{
    if (view)
        view->setProperty(kReuseProperty, identifier);
}

QString CollectionView::reuseIdentifier(const QWidget *view)
{
    return view ? view->property(kReuseProperty).toString() : QString();
}

QWidget *CollectionView::dequeueReusableCell(const QString &identifier, const IndexPath &path)
{
    return dequeue(identifier, Key{false, path});
}

QWidget *CollectionView::dequeueReusableHeader(const QString &identifier, int section)
{
    return dequeue(identifier, Key{true, IndexPath{section, 0}});
}

QWidget *CollectionView::dequeue(const QString &identifier, const Key &key)
{
    // The frame comes from the current layout, so layout must have run for the path to get a real
    // place.
    const QRectF where = key.header ? frameForHeader(key.path.section) : frameForItem(key.path);
    QList<Queued> &queue = (key.header ? m_headerQueue : m_cellQueue)[identifier];
    // Queued views that were destroyed leave null guarded pointers, dropped here before choosing.
    queue.removeIf([](const Queued &q) { return !q.view; });
    if (!queue.isEmpty()) {
        // The view that showed this item last, so that a reload gives each
        // item its own view back; else the one set aside longest.
        qsizetype at = 0;
        for (qsizetype i = 0; i < queue.size(); ++i) {
            if (queue[i].last == key) {
                at = i;
                break;
            }
        }
        QWidget *view = queue.takeAt(at).view;
        view->setProperty(kQueuedProperty, false);
        if (auto *cell = qobject_cast<CollectionViewCell *>(view))
            cell->prepareForReuse();
        setFrame(view, where);
        return view;
    }
    // With an empty queue a new view comes from the factory registered for the identifier; with no
    // factory or a null result the caller gets null.
    const CellFactory factory = (key.header ? m_headerFactories : m_cellFactories).value(identifier);
    if (!factory)
        return nullptr;
    QWidget *view = factory(where);
    if (!view)
        return nullptr;
    setReuseIdentifier(view, identifier);
    view->setParent(contentView());
    setFrame(view, where);
    return view;
}

void CollectionView::enqueue(QWidget *view, const Key &key)
{
    if (!view)
        return;
    view->hide();
    QList<Queued> &queue = (key.header ? m_headerQueue : m_cellQueue)[reuseIdentifier(view)];
    queue.removeIf([](const Queued &q) { return !q.view; });
    // A data source that makes a new view each time instead of taking one
    // from the queue would fill it without end.
    if (queue.size() >= std::max(kLeastKept, m_mostBuilt)) {
        view->deleteLater();
        return;
    }
    view->setProperty(kQueuedProperty, true);
    queue.append(Queued{view, key});
}

QWidget *CollectionView::adopt(QWidget *view)
{
    // A view still flagged queued came back from the data source without going through dequeue, so
    // it is taken out of both queues for its identifier and cannot be handed out twice.
    if (view->property(kQueuedProperty).toBool()) {
        // Given back without being dequeued: out of its queue.
        for (QList<Queued> *queue : {&m_cellQueue[reuseIdentifier(view)], &m_headerQueue[reuseIdentifier(view)]})
            queue->removeIf([view](const Queued &q) { return q.view == view; });
        view->setProperty(kQueuedProperty, false);
    }
    if (!view->property(kSeenProperty).toBool()) {
        view->setProperty(kSeenProperty, true);
        ++m_madeViews;
    }
    if (view->parentWidget() != contentView())
        view->setParent(contentView());
    return view;
}

// ---- Layout ----

void CollectionView::layout()
{
    m_sections.clear();
    m_entries.clear();
    m_tallest = 0;
    const qreal width = frame(this).width();
    // Without a section callback there is one section; without an item-count callback sections
    // have no items.
    const int sections = m_numberOfSections ? std::max(0, m_numberOfSections()) : 1;
    qreal y = 0;
    // Entries are added with nondecreasing tops, which the binary search in entriesIn relies on.
    auto add = [this](const Key &key, const QRectF &rect) {
        m_entries.push_back(Entry{key, rect});
        m_tallest = std::max(m_tallest, rect.height());
    };
    for (int s = 0; s < sections; ++s) {
        Section section;
        const QMarginsF inset = m_insetForSection ? m_insetForSection(s) : QMarginsF();
        const QSizeF headerSize = m_headerSize ? m_headerSize(s) : QSizeF();
        // A header exists only with a positive height and then spans the full width; otherwise it
        // gets no entry.
        section.header = QRectF(0, y, headerSize.height() > 0 ? width : 0, std::max<qreal>(0, headerSize.height()));
        if (!section.header.isEmpty())
            add(Key{true, {s, 0}}, section.header);
        y += section.header.height() + inset.top();
        const qreal left = inset.left();
        const qreal lineWidth = width - inset.left() - inset.right();
        const int count = m_numberOfItems ? std::max(0, m_numberOfItems(s)) : 0;
        int i = 0;
        while (i < count) {
            // A line: as many items as fit, spread as the items of the
            // first one's width would fill it.
            QSizeF size = m_sizeForItem ? m_sizeForItem({s, i}) : QSizeF(50, 50);
            const qreal pitch = size.width() + m_itemSpacing;
            // The first item's width decides the count and spread: line width 340, items 100,
            // spacing 10 give floor(350.001 / 110) = 3 and spacing (340 - 300) / 2 = 20; kFit lets
            // an exact fill still count.
            const int fit = pitch > 0 ? std::max(1, int(std::floor((lineWidth + m_itemSpacing + kFit) / pitch))) : 1;
            const qreal spacing =
                fit > 1 ? std::max(m_itemSpacing, (lineWidth - fit * size.width()) / (fit - 1)) : m_itemSpacing;
            qreal x = left;
            qreal lineHeight = 0;
            for (int inLine = 0; i < count; ++inLine) {
                if (inLine > 0) {
                    size = m_sizeForItem ? m_sizeForItem({s, i}) : QSizeF(50, 50);
                    // Later items keep that spacing; the line ends only when the next item would
                    // cross the right edge, so narrower items can make it longer than fit.
                    if (x + size.width() > left + lineWidth + kFit)
                        break;
                }
                // Negative sizes are clamped to zero; empty items stay in section.items so indexes
                // line up, but get no entry and are never built.
                const QRectF rect(x, y, std::max<qreal>(0, size.width()), std::max<qreal>(0, size.height()));
                section.items.append(rect);
                if (!rect.isEmpty())
                    add(Key{false, {s, i}}, rect);
                x += size.width() + spacing;
                lineHeight = std::max(lineHeight, size.height());
                ++i;
            }
            y += lineHeight;
            if (i < count)
                y += m_lineSpacing;
        }
        y += inset.bottom();
        m_sections.append(section);
    }
    m_laidOutWidth = width;
    setContentSize(QSizeF(width, y));
}

QRectF CollectionView::visibleArea() const
{
    return QRectF(contentOffset() - scrollFrame().topLeft(), QSizeF(size()));
}

std::pair<int, int> CollectionView::entriesIn(const QRectF &area) const
{
    // Because entries are ordered by top, any that can reach the area has its top in [area.top -
    // tallest, area.bottom): top 500 and tallest 120 search from 380. The range may hold entries
    // ending above the area, so callers filter it.
    const qreal from = area.top() - m_tallest;
    const auto first = std::lower_bound(m_entries.begin(), m_entries.end(), from,
                                        [](const Entry &e, qreal top) { return e.rect.top() < top; });
    const auto end = std::lower_bound(first, m_entries.end(), area.bottom(),
                                      [](const Entry &e, qreal top) { return e.rect.top() < top; });
    return {int(first - m_entries.begin()), int(end - m_entries.begin())};
}

void CollectionView::tile()
{
    // A data-source call during place can lead back here; the nested call only flags another pass,
    // and the outer loop breaks off and restarts with fresh positions.
    if (m_tiling) {
        m_tileAgain = true;
        return;
    }
    m_tiling = true;
    do {
        m_tileAgain = false;
        const qreal ahead = buildAhead();
        const QRectF area = visibleArea().adjusted(0, -ahead, 0, ahead);
        const auto [first, end] = entriesIn(area);
        std::vector<const Entry *> wanted;
        for (int i = first; i < end; ++i) {
            const Entry &e = m_entries[size_t(i)];
            // Only strict overlap counts, so an entry that merely touches the area's edge is not
            // built.
            if (e.rect.bottom() > area.top() && e.rect.top() < area.bottom())
                wanted.push_back(&e);
        }
        auto isWanted = [&wanted](const Key &key) {
            return std::any_of(wanted.begin(), wanted.end(), [&key](const Entry *e) { return e->key == key; });
        };
        // What left the area goes back to its queue first, so that what
        // comes in can take it.
        for (auto it = m_built.begin(); it != m_built.end();) {
            if (!it.value()) {
                it = m_built.erase(it);
            } else if (!isWanted(it.key())) {
                enqueue(it.value(), it.key());
                it = m_built.erase(it);
            } else {
                ++it;
            }
        }
        for (const Entry *e : wanted) {
            if (m_tileAgain)
                break; // the data source moved things: start again
            // A key the data source gave no view for stays unbuilt and is asked for again on the
            // next pass.
            if (!m_built.contains(e->key))
                place(e->key, e->rect);
        }
    } while (m_tileAgain);
    m_tiling = false;
    // The peak count sets how many views enqueue keeps per identifier.
    m_mostBuilt = std::max(m_mostBuilt, int(m_built.size()));
}

void CollectionView::place(Key key, QRectF rect)
{
    QWidget *view = nullptr;
    if (key.header)
        view = m_viewForHeader ? m_viewForHeader(*this, key.path.section) : nullptr;
    else
        view = m_cellForItem ? m_cellForItem(*this, key.path) : nullptr;
    if (!view)
        return;
    // A view the data source hands out again for another item leaves that
    // one.
    for (auto it = m_built.begin(); it != m_built.end(); ++it) {
        if (it.value() == view) {
            m_built.erase(it);
            break;
        }
    }
    // Read before adopt, which sets the flag.
    const bool firstSeen = !view->property(kSeenProperty).toBool();
    adopt(view);
    if (firstSeen && !key.header) {
        QPointer<QWidget> guard(view);
        // The handler is attached once per view and survives reuse; it looks the path up at tap
        // time, so a reused cell selects the item it shows now, and it does nothing when the view
        // is gone, no longer built, or its cell reports a suppressed selection.
        new TapGestureRecognizer(view, [this, guard](const QPointF &) {
            if (!guard)
                return;
            if (auto *cell = qobject_cast<CollectionViewCell *>(guard.data()); cell && cell->takeSuppressedSelection())
                return;
            if (const std::optional<IndexPath> path = indexPathForCell(guard))
                selectItem(*path);
        });
    }
    // Set again because the data source may return a view that did not come from dequeue.
    setFrame(view, rect);
    view->show();
    if (key.header)
        view->raise();
    m_built.insert(key, view);
}

// ---- Loading ----

void CollectionView::reloadData()
{
    // Layout runs first so that dequeue frames views at their new places.
    layout();
    // Every built view goes back, and the data source fills again what
    // shows (giving each item its view back).
    const QMap<Key, QPointer<QWidget>> built = std::exchange(m_built, {});
    for (auto it = built.begin(); it != built.end(); ++it)
        enqueue(it.value(), it.key());
    tile();
}

void CollectionView::reloadItems(const QList<IndexPath> &paths)
{
    for (const IndexPath &path : paths) {
        // Only listed items that are built are rebuilt; layout is not redone, so their frames and
        // sizes stay as they were.
        const Key key{false, path};
        if (const auto it = m_built.find(key); it != m_built.end()) {
            QPointer<QWidget> view = it.value();
            m_built.erase(it);
            enqueue(view, key);
        }
    }
    tile();
}

void CollectionView::resizeEvent(QResizeEvent *event)
{
    ScrollView::resizeEvent(event);
    if (m_laidOutWidth < 0)
        return; // nothing loaded yet
    // Only a width change lays out anew; a height change just tiles.
    if (frame(this).width() != m_laidOutWidth) {
        // The items' sizes may follow the width: laid out anew, each built
        // view to its new place.
        layout();
        for (auto it = m_built.begin(); it != m_built.end();) {
            const QRectF rect = it.key().header ? frameForHeader(it.key().path.section) : frameForItem(it.key().path);
            // Views whose item no longer exists or is empty go back to a queue; enqueue ignores
            // destroyed ones.
            if (it.value() && !rect.isEmpty()) {
                setFrame(it.value(), rect);
                ++it;
            } else {
                enqueue(it.value(), it.key());
                it = m_built.erase(it);
            }
        }
    }
    tile();
}

// ---- What there is ----

int CollectionView::numberOfItemsInSection(int section) const
{
    // Counts come from the last layout, empty items included, not from the data source.
    return section >= 0 && section < m_sections.size() ? int(m_sections[section].items.size()) : 0;
}

QRectF CollectionView::frameForItem(const IndexPath &path) const
{
    if (path.section < 0 || path.section >= m_sections.size())
        return {};
    const QList<QRectF> &items = m_sections[path.section].items;
    return path.item >= 0 && path.item < items.size() ? items[path.item] : QRectF();
}

QRectF CollectionView::frameForHeader(int section) const
{
    return section >= 0 && section < m_sections.size() ? m_sections[section].header : QRectF();
}

QWidget *CollectionView::cellForItemAtIndexPath(const IndexPath &path) const
{
    // Only built views are found; an item outside the built area gives null.
    return m_built.value(Key{false, path}).data();
}

QWidget *CollectionView::headerForSection(int section) const
{
    return m_built.value(Key{true, {section, 0}}).data();
}

std::optional<IndexPath> CollectionView::indexPathForCell(const QWidget *cell) const
{
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it)
        if (!it.key().header && it.value() == cell)
            return it.key().path;
    return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(const QPointF &contentPoint) const
{
    // A zero-height area would exclude entries whose top equals the point's y, so it is given a
    // sliver of height.
    const auto [first, end] = entriesIn(QRectF(contentPoint, QSizeF(0, 0)).adjusted(0, 0, 0, 0.001));
    for (int i = first; i < end; ++i) {
        const Entry &e = m_entries[size_t(i)];
        if (!e.key.header && e.rect.contains(contentPoint))
            return e.key.path;
    }
    return std::nullopt;
}

QList<IndexPath> CollectionView::indexPathsForVisibleItems() const
{
    const QRectF area = visibleArea();
    QList<IndexPath> paths;
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it) {
        if (it.key().header || !it.value())
            continue;
        const QRectF rect = frameForItem(it.key().path);
        // Only built cells overlapping the visible area itself, without the build-ahead margin,
        // count.
        if (rect.bottom() > area.top() && rect.top() < area.bottom())
            paths << it.key().path;
    }
    return paths;
}

QList<QWidget *> CollectionView::visibleCells() const
{
    QList<QWidget *> cells;
    for (const IndexPath &path : indexPathsForVisibleItems())
        cells << cellForItemAtIndexPath(path);
    return cells;
}

int CollectionView::heldViewCount() const
{
    int held = int(m_built.size());
    for (const QHash<QString, QList<Queued>> *queues : {&m_cellQueue, &m_headerQueue})
        for (const QList<Queued> &queue : *queues)
            for (const Queued &q : queue)
                held += q.view ? 1 : 0;
    return held;
}

void CollectionView::scrollToItem(const IndexPath &path, bool animated)
{
    const QRectF rect = frameForItem(path);
    // An unknown path or a zero-size item gives a null rect and no scroll.
    if (!rect.isNull())
        scrollRectToVisible(rect, animated);
}

void CollectionView::selectItem(const IndexPath &path)
{
    if (m_didSelect && path.section >= 0 && path.section < m_sections.size() && path.item >= 0
        && path.item < m_sections[path.section].items.size())
        m_didSelect(path);
}

} // namespace tide
