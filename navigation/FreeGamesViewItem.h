#pragma once
// The games card (3 text columns) and the apps card (4): eight picture slots
// in two rows, two rows of text entries, and a see-more bar at the bottom
// when the card has a see-more entry.
#include "common/WeakInterface.h"
#include "navigation/BrowerButton.h"
#include "navigation/GamesAndRecommandCell.h"
#include "store/NavCardModelDatas.h"

#include <QLabel>
#include <QList>
#include <QRectF>
#include <QWidget>
#include <optional>

class FreeGamesViewItemDelegate
{
public:
    virtual ~FreeGamesViewItemDelegate() = default;
    // A picture, a text entry or the see-more bar was tapped.
    virtual void gameBtnClick(BrowerButton *button) = 0;
};

class FreeGamesViewItem : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPictureSlots = 8;

    explicit FreeGamesViewItem(const QRectF &frame, QWidget *parent = nullptr);

    int WenziColum() const { return m_WenziColum; }
    // Stores the number of text columns and builds the slots (once).
    void setWenziColum(int columns);

    const std::optional<QList<NavCardModelDatas>> &gamesSourceArray() const { return m_gamesSourceArray; }
    void setGamesSourceArray(const std::optional<QList<NavCardModelDatas>> &entries);

    BrowerButton *theMoreBtn() const { return m_theMoreBtn; }
    FreeGamesViewItemDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(FreeGamesViewItemDelegate *delegate) { m_delegate = delegate; }

    GamesAndRecommandCell *pictureSlot(int index) const;
    BrowerButton *textSlot(int index) const;
    int textSlotCount() const { return int(m_textSlots.size()); }

private:
    void tapped(BrowerButton *button);
    void attach(BrowerButton *button);
    void drawEdges();

    int m_WenziColum = 0;
    std::optional<QList<NavCardModelDatas>> m_gamesSourceArray;
    BrowerButton *m_theMoreBtn = nullptr;
    QList<GamesAndRecommandCell *> m_pictureSlots;
    QList<BrowerButton *> m_textSlots;
    QList<QLabel *> m_edges;
    tide::WeakInterface<FreeGamesViewItemDelegate> m_delegate;
};
