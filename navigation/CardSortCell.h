#pragma once
// One row of the card management screen: a handle picture (carrying the
// row's card), the card's name and a switch that is on while the card shows.
#include "navigation/CardSortTitileButton.h"
#include "platform/ui/Switch.h"

#include <QLabel>
#include <QRectF>
#include <QString>
#include <QWidget>

class CardSortCell : public QWidget
{
    Q_OBJECT
public:
    // The size a new row cell gets before the table places it.
    static QSizeF initialSize();

    explicit CardSortCell(const QString &reuseIdentifier, QWidget *parent = nullptr);

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    CardSortTitileButton *changeSortBtn() const { return m_changeSortBtn; }
    QLabel *sortNameLabel() const { return m_sortNameLabel; }
    tide::Switch *sortSwitch() const { return m_sortSwitch; }

private:
    QString m_reuseIdentifier;
    CardSortTitileButton *m_changeSortBtn;
    QLabel *m_sortNameLabel;
    tide::Switch *m_sortSwitch;
};
