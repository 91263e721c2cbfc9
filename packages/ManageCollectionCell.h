#pragma once
// One package of the packages tab's grid: the package icon with the amount
// written over it, an optional hot mark on the icon, and the price below.
#include "platform/ui/ImageView.h"

#include <QLabel>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class ManageCollectionCell : public QWidget
{
    Q_OBJECT
public:
    static inline const QString reuseIdentifier = QStringLiteral("cell");

    explicit ManageCollectionCell(const QRectF &frame, QWidget *parent = nullptr);

    tide::ImageView *typeImageView() const { return m_typeImageView; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *muchLabel() const { return m_muchLabel; }
    // The hot mark on the icon, if any.
    tide::ImageView *hotMark() const;

    // Where the cell sits now: the section and the row it shows.
    int section = 0;
    int row = 0;

private:
    QPointer<tide::ImageView> m_typeImageView;
    QPointer<QLabel> m_nameLabel;
    QPointer<QLabel> m_muchLabel;
};
