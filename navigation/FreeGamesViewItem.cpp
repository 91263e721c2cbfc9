/*
 * Builds a card in two steps. setWenziColum makes the slots once: eight picture slots in a
 * four-by-two grid, two rows of text buttons with one column each, and a see-more bar that starts
 * disabled. setGamesSourceArray then sorts the entries by viewtypedata and fills the slots of each
 * kind in order, emptying and hiding the rest. Each filled button is wired through attach to
 * tapped, which passes the button to the delegate. The four edge lines are created on the first
 * drawEdges and raised after building and after every fill, so they stay above the slots. A fill
 * that comes before setWenziColum has no slots to fill.
 */
#include "navigation/FreeGamesViewItem.h"

#include "navigation/NavPageKit.h"
#include "platform/images/Images.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

#include <QLabel>

namespace {
// The slots share a fixed 306 points, whatever the screen's width.
constexpr qreal kSlotsWidth = 306;

// The entries sorted by how they show, each kind in stored order.
struct Sorted
{
    QList<NavCardModelDatas> pictures, texts, more;
};
} // namespace

// Sorts by viewtypedata: "0" goes to pictures, "1" to texts and "2" to the see-more entries.
// Entries with any other value are dropped.
static Sorted sortByViewType(const QList<NavCardModelDatas> &entries)
{
    Sorted sorted;
    for (const NavCardModelDatas &entry : entries) {
        if (entry.viewtypedata == QStringLiteral("0"))
            sorted.pictures << entry;
        else if (entry.viewtypedata == QStringLiteral("1"))
            sorted.texts << entry;
        else if (entry.viewtypedata == QStringLiteral("2"))
            sorted.more << entry;
    }
    return sorted;
}

FreeGamesViewItem::FreeGamesViewItem(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    tide::setBackgroundColor(this, Qt::white);
}

void FreeGamesViewItem::setWenziColum(int columns)
{
    m_WenziColum = columns;
    // Only the first call with a positive column count builds anything. Later calls just store the
    // number, so the text slots keep their first layout. A count of 0 or less builds nothing,
    // which also avoids dividing by it below.
    if (!m_pictureSlots.isEmpty() || columns <= 0)
        return;
    const QRectF bounds = tide::bounds(this);
    // Each picture slot is 306/4 = 76.5 wide. Slot i sits in column i%4 and row i/4; for example,
    // slot 5 is at x 76.5, y 81.
    const qreal slotWidth = kSlotsWidth / 4;
    for (int i = 0; i < kPictureSlots; ++i) {
        const int r = i / 4, c = i % 4;
        auto *slot = new GamesAndRecommandCell(QRectF(c * slotWidth, 80 * r + 1, slotWidth, 80), this);
        tide::setBackgroundColor(slot, Qt::white);
        tide::setTag(slot, 100 + i);
        m_pictureSlots << slot;
    }
    navpage::addLine(this, QRectF(0, 176, bounds.width(), 0.5));
    // The text width is cut down to an int: 3 columns give 102 and 4 columns give 76 (76.5
    // truncated). The two rows sit at y 191 and 226, and they are tagged 200 and up.
    const int b = int(kSlotsWidth / columns);
    for (int i = 0; i < 2 * columns; ++i) {
        const int r = i / columns, c = i % columns;
        auto *slot = new BrowerButton(this);
        tide::setFrame(slot, QRectF(c * b, 191 + 35 * r, b, 35));
        slot->setTitleColor(Qt::black);
        slot->setTitleColor(Qt::blue, tide::Button::Highlighted);
        slot->setTitleFont(tide::Fonts::system(15));
        navpage::alignTitleTop(slot, 35);
        tide::setTag(slot, 200 + i);
        m_textSlots << slot;
    }
    m_theMoreBtn = new BrowerButton(this);
    tide::setFrame(m_theMoreBtn, QRectF(0, bounds.height() - 35, navpage::screenWidth() - 14, 35));
    // The bar stays disabled, showing its disabled-state picture, until a fill has a see-more
    // entry.
    m_theMoreBtn->setEnabled(false);
    m_theMoreBtn->setAccessibleName(QStringLiteral("查看更多")); // the words of its pictures
    m_theMoreBtn->setBackgroundImage(tide::imageNamed(QStringLiteral("ToSeeMore01.png")), tide::Button::Disabled);
    m_theMoreBtn->setBackgroundImage(tide::imageNamed(QStringLiteral("ToSeeMore02.png")), tide::Button::Normal);
    m_theMoreBtn->setBackgroundImage(tide::imageNamed(QStringLiteral("ToSeeMore03.png")), tide::Button::Highlighted);
    tide::setBackgroundColor(m_theMoreBtn, Qt::red);
    drawEdges();
}

GamesAndRecommandCell *FreeGamesViewItem::pictureSlot(int index) const
{
    return index >= 0 && index < m_pictureSlots.size() ? m_pictureSlots[index] : nullptr;
}

BrowerButton *FreeGamesViewItem::textSlot(int index) const
{
    return index >= 0 && index < m_textSlots.size() ? m_textSlots[index] : nullptr;
}

void FreeGamesViewItem::attach(BrowerButton *button)
{
    // Every earlier connection from the button to this card is dropped first, so refilling the
    // same button never stacks handlers, and one tap makes one delegate call.
    button->disconnect(this);
    connect(button, &QAbstractButton::clicked, this, [this, button] { tapped(button); });
}

void FreeGamesViewItem::setGamesSourceArray(const std::optional<QList<NavCardModelDatas>> &entries)
{
    m_gamesSourceArray = entries;
    // A null or empty list is stored, but the slots keep whatever the previous fill put in them;
    // only the edges are raised again.
    if (entries && !entries->isEmpty()) {
        const Sorted sorted = sortByViewType(*entries);
        // Slots beyond a shorter list are emptied and hidden: nothing of an
        // earlier list stays tappable.
        for (int i = 0; i < m_pictureSlots.size(); ++i) {
            GamesAndRecommandCell *slot = m_pictureSlots[i];
            if (i >= sorted.pictures.size()) {
                // Passing this lets the slot remove its button's connection to this card.
                slot->clear(this);
                continue;
            }
            slot->setNavCardData(sorted.pictures[i]);
            slot->ImgBtn()->setNavCardData(sorted.pictures[i]);
            attach(slot->ImgBtn());
            slot->show();
        }
        for (int i = 0; i < m_textSlots.size(); ++i) {
            BrowerButton *slot = m_textSlots[i];
            if (i >= sorted.texts.size()) {
                slot->setNavCardData(std::nullopt);
                navpage::clearSlot(slot, this);
                continue;
            }
            slot->setNavCardData(sorted.texts[i]);
            slot->setTitle(navpage::textOf(sorted.texts[i].nameData));
            attach(slot);
            slot->show();
        }
        if (m_theMoreBtn) {
            if (sorted.more.isEmpty()) {
                // Hidden only; the bar's enabled state and its entry from an earlier fill are left
                // as they were.
                m_theMoreBtn->hide(); // out of the view
            } else {
                m_theMoreBtn->setEnabled(true);
                tide::setBackgroundColor(m_theMoreBtn, QColor(128, 0, 128));
                m_theMoreBtn->setNavCardData(sorted.more.first());
                attach(m_theMoreBtn);
                m_theMoreBtn->show();
                // Raising the bar keeps it above any slot it overlaps at the card's bottom.
                m_theMoreBtn->raise();
            }
        }
    }
    drawEdges();
}

void FreeGamesViewItem::drawEdges()
{
    // Drawn once, kept over everything else afterwards.
    if (m_edges.isEmpty()) {
        const QRectF b = tide::bounds(this);
        m_edges << navpage::addLine(this, QRectF(0, 0, b.width(), 0.5))
                << navpage::addLine(this, QRectF(0, 0, 0.5, b.height()))
                << navpage::addLine(this, QRectF(b.width() - 0.5, 0, 0.5, b.height()))
                << navpage::addLine(this, QRectF(0, b.height() - 0.5, b.width(), 0.5));
    }
    for (QLabel *edge : std::as_const(m_edges))
        edge->raise();
}

void FreeGamesViewItem::tapped(BrowerButton *button)
{
    // When no delegate is set, the tap is ignored.
    if (m_delegate)
        m_delegate->gameBtnClick(button);
}
