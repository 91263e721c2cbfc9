/*
 * Shows one film-and-novel card: a horizontal strip of poster buttons, a grid of text buttons
 * below it and an optional "more" bar at the bottom. setFilmAndNovelSourceArray sorts the entries
 * by viewtypedata into pictures, texts and more, rebuilds the posters and the bar, and refills the
 * fixed text slots. Every button is wired through attach to tapped, which passes the button to the
 * delegate. drawEdges runs after each fill so the border lines stay on top.
 */
#include "navigation/FilmAndNovelVIewItem.h"

#include "navigation/NavPageKit.h"
#include "platform/images/Images.h"
#include "platform/pictures/RemoteImage.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

#include <QFontMetricsF>
#include <QLabel>

namespace {
constexpr qreal kStripHeight = 114.5;
constexpr qreal kPosterStep = 83;
// Posters are 80 wide at an 83-point step, leaving 3 points between them.
constexpr qreal kPosterWidth = 80;
} // namespace

FilmAndNovelVIewItem::FilmAndNovelVIewItem(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    tide::setBackgroundColor(this, Qt::white);
    const qreal W = navpage::screenWidth();
    m_scrollView = new tide::ScrollView(this);
    tide::setFrame(m_scrollView, QRectF(5, 0, W - 14, kStripHeight));
    m_scrollView->setAlwaysBounceHorizontal(true);
    // The strip has no content width until the first fill.
    m_scrollView->setContentSize(QSizeF(0, kStripHeight));
    // The width is split into five columns, 61.2 each for W = 320.
    const qreal f = (W - 14) / 5;
    for (int i = 0; i < kTextSlots; ++i) {
        // Slots fill rows of five, 33 points apart from y 129.5; slot 7 has r = 1 and c = 2, so it
        // lies at x 122.4, y 162.5.
        const int r = i / 5, c = i % 5;
        auto *slot = new BrowerButton(this);
        tide::setFrame(slot, QRectF(c * f, 129.5 + 33 * r, f, 30));
        tide::setBackgroundColor(slot, Qt::white);
        slot->setTitleColor(Qt::black);
        slot->setTitleColor(Qt::blue, tide::Button::Highlighted);
        slot->setTitleFont(tide::Fonts::system(15));
        navpage::alignTitleTop(slot, 30);
        tide::setTag(slot, 100 + i);
        m_textSlots << slot;
    }
}

QList<BrowerButton *> FilmAndNovelVIewItem::posterButtons() const
{
    QList<BrowerButton *> buttons;
    for (const auto &poster : m_posters)
        if (poster)
            buttons << poster;
    return buttons;
}

BrowerButton *FilmAndNovelVIewItem::textSlot(int index) const
{
    return index >= 0 && index < m_textSlots.size() ? m_textSlots[index] : nullptr;
}

void FilmAndNovelVIewItem::attach(BrowerButton *button)
{
    // Earlier connections from the button to this item are removed first, so a refilled slot does
    // not report one tap twice.
    button->disconnect(this);
    connect(button, &QAbstractButton::clicked, this, [this, button] { tapped(button); });
}

void FilmAndNovelVIewItem::setFilmAndNovelSourceArray(const std::optional<QList<NavCardModelDatas>> &entries)
{
    m_source = entries;
    // A missing or empty list changes nothing but the stored list, and the edges are still drawn.
    if (entries && !entries->isEmpty()) {
        QList<NavCardModelDatas> pictures, texts, more;
        for (const NavCardModelDatas &entry : *entries) {
            // Entries with any other viewtypedata are dropped.
            if (entry.viewtypedata == QStringLiteral("0"))
                pictures << entry;
            else if (entry.viewtypedata == QStringLiteral("1"))
                texts << entry;
            else if (entry.viewtypedata == QStringLiteral("2"))
                more << entry;
        }
        // The strip: the earlier posters go, one new button per picture.
        for (const auto &poster : std::as_const(m_posters)) {
            if (poster) {
                poster->hide();
                poster->deleteLater();
            }
        }
        m_posters.clear();
        // The content width follows the poster count: six posters give 498 points.
        m_scrollView->setContentSize(QSizeF(pictures.size() * kPosterStep, kStripHeight));
        for (int i = 0; i < pictures.size(); ++i) {
            auto *poster = new BrowerButton(m_scrollView->contentView());
            tide::setFrame(poster, QRectF(kPosterStep * i, 0, kPosterWidth, kStripHeight));
            poster->setNavCardData(pictures[i]);
            tide::setBackgroundImageWithURL(poster, navpage::textOf(pictures[i].imageurlData), tide::Button::Normal);
            attach(poster);
            auto *caption = new QLabel(poster);
            caption->setTextFormat(Qt::PlainText);
            // The caption covers the poster's bottom 22 points, ending at the strip's 114.5.
            tide::setFrame(caption, QRectF(0, 92.5, kPosterWidth, 22));
            // A name too long for the poster ends in "…", as on the phone;
            // the whole name is the caption's accessible name.
            const QString name = navpage::textOf(pictures[i].nameData);
            caption->setFont(tide::Fonts::system(12));
            caption->setText(QFontMetricsF(caption->font()).elidedText(name, Qt::ElideRight, kPosterWidth));
            caption->setAccessibleName(name);
            caption->setAlignment(Qt::AlignCenter);
            caption->setStyleSheet(QStringLiteral("color: white; background-color: rgba(0, 0, 0, 204);"));
            // The caption takes no touches, so a tap on it reaches the poster.
            tide::setUserInteractionEnabled(caption, false);
            poster->show();
            m_posters << poster;
        }
        // Text slots beyond a shorter list are emptied and hidden.
        for (int i = 0; i < m_textSlots.size(); ++i) {
            BrowerButton *slot = m_textSlots[i];
            if (i >= texts.size()) {
                slot->setNavCardData(std::nullopt);
                // Emptied slots carry no card.
                navpage::clearSlot(slot, this);
                continue;
            }
            slot->setTitle(navpage::textOf(texts[i].nameData));
            slot->setNavCardData(texts[i]);
            attach(slot);
            slot->show();
        }
        // Only the first "more" entry is used; without one, an earlier bar stays as it was.
        if (!more.isEmpty()) {
            // A new bar each time; the one of an earlier fill was taken out
            // by the page and goes now.
            if (m_theMoreBtn && m_theMoreBtn->isHidden())
                m_theMoreBtn->deleteLater();
            auto *bar = new BrowerButton(this);
            // The bar fills the bottom 35 points of this item.
            tide::setFrame(bar, QRectF(0, tide::bounds(this).height() - 35, navpage::screenWidth() - 14, 35));
            bar->setBackgroundImage(tide::imageNamed(QStringLiteral("ToSeeMore01.png")), tide::Button::Disabled);
            bar->setBackgroundImage(tide::imageNamed(QStringLiteral("ToSeeMore02.png")), tide::Button::Normal);
            bar->setBackgroundImage(tide::imageNamed(QStringLiteral("ToSeeMore03.png")), tide::Button::Highlighted);
            bar->setEnabled(true);
            bar->setAccessibleName(QStringLiteral("查看更多")); // the words of its pictures
            bar->setNavCardData(more.first());
            attach(bar);
            bar->show();
            m_theMoreBtn = bar;
        }
    }
    drawEdges();
}

void FilmAndNovelVIewItem::drawEdges()
{
    // The edges are made once, sized from the bounds at the first call: left, right and bottom,
    // each 0.5 thick.
    if (m_edges.isEmpty()) {
        const QRectF b = tide::bounds(this);
        m_edges << navpage::addLine(this, QRectF(0, 0, 0.5, b.height()))
                << navpage::addLine(this, QRectF(b.width() - 0.5, 0, 0.5, b.height()))
                << navpage::addLine(this, QRectF(0, b.height() - 0.5, b.width(), 0.5));
    }
    // Raising them keeps them above posters and bars added by later fills.
    for (QWidget *edge : std::as_const(m_edges))
        edge->raise();
}

void FilmAndNovelVIewItem::tapped(BrowerButton *button)
{
    // With no delegate a tap does nothing.
    if (m_delegate)
        m_delegate->respondToBtnClick(button);
}
