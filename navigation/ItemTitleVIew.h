#pragma once
// The title bar of a section of the navigation page: a title on the bar's
// picture and one small button at the right end (delete-all on the
// always-visited section, move-to-top on a card).
#include "navigation/CardSortTitileButton.h"
#include "platform/ui/CollectionView.h"

#include <QLabel>

class ItemTitleVIew : public tide::CollectionReusableView
{
    Q_OBJECT
public:
    explicit ItemTitleVIew(const QRectF &frame, QWidget *parent = nullptr);

    QLabel *titileLabel() const { return m_titileLabel; }
    CardSortTitileButton *toBeTop() const { return m_toBeTop; }

private:
    QLabel *m_titileLabel;
    CardSortTitileButton *m_toBeTop;
};
