#pragma once
// The header of one product group on the packages tab: the group's name.
#include <QLabel>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class ManageCollectionReusableView : public QWidget
{
    Q_OBJECT
public:
    static inline const QString reuseIdentifier = QStringLiteral("CollectionHeaderView");

    explicit ManageCollectionReusableView(const QRectF &frame, QWidget *parent = nullptr);
    QLabel *titleName() const { return m_titleName; }

    int section = 0;

private:
    QPointer<QLabel> m_titleName;
};
