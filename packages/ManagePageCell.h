#pragma once
// The first cell of the packages tab: it carries the banner pager.
#include <QRectF>
#include <QWidget>

class ManagePageCell : public QWidget
{
    Q_OBJECT
public:
    static inline const QString reuseIdentifier = QStringLiteral("cell1");

    explicit ManagePageCell(const QRectF &frame, QWidget *parent = nullptr);
    QWidget *contentView() const { return const_cast<ManagePageCell *>(this); }
};
