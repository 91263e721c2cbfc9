#pragma once
// The films card and the novels card: a horizontal strip of posters with
// their names, two rows of five text entries, and a see-more bar at the
// bottom when the card has a see-more entry.
#include "common/WeakInterface.h"
#include "navigation/BrowerButton.h"
#include "platform/ui/ScrollView.h"
#include "store/NavCardModelDatas.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <optional>

class FilmAndNovelVIewItemDelegate
{
public:
    virtual ~FilmAndNovelVIewItemDelegate() = default;
    // A poster, a text entry or the see-more bar was tapped.
    virtual void respondToBtnClick(BrowerButton *) {}
};

class FilmAndNovelVIewItem : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTextSlots = 10;

    explicit FilmAndNovelVIewItem(const QRectF &frame, QWidget *parent = nullptr);

    tide::ScrollView *scrollView() const { return m_scrollView; }
    const std::optional<QList<NavCardModelDatas>> &filmAndNovelSourceArray() const { return m_source; }
    void setFilmAndNovelSourceArray(const std::optional<QList<NavCardModelDatas>> &entries);

    // The see-more bar of the last fill that had a see-more entry.
    BrowerButton *theMoreBtn() const { return m_theMoreBtn; }
    FilmAndNovelVIewItemDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(FilmAndNovelVIewItemDelegate *delegate) { m_delegate = delegate; }

    QList<BrowerButton *> posterButtons() const;
    BrowerButton *textSlot(int index) const;

private:
    void tapped(BrowerButton *button);
    void attach(BrowerButton *button);
    void drawEdges();

    tide::ScrollView *m_scrollView;
    std::optional<QList<NavCardModelDatas>> m_source;
    QPointer<BrowerButton> m_theMoreBtn;
    QList<QPointer<BrowerButton>> m_posters;
    QList<BrowerButton *> m_textSlots;
    QList<QWidget *> m_edges;
    tide::WeakInterface<FilmAndNovelVIewItemDelegate> m_delegate;
};
