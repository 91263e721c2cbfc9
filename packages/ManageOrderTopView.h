#pragma once
// The header of the package order page: the name on a white line, then two
// white boxes side by side, the kind and the amount on the left, the caption
// "资费标准" and the price on the right, over a thin line below the view.
#include <QLabel>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class ManageOrderTopView : public QWidget
{
    Q_OBJECT
public:
    // An empty header.
    explicit ManageOrderTopView(const QRectF &frame, QWidget *parent = nullptr);
    ManageOrderTopView(const QRectF &frame, const QString &andNameTitle, const QString &andFlowsAll,
                       const QString &andMuchUse, QWidget *parent = nullptr);

    // The name label and the kind label.
    QLabel *label() const { return m_label; }
    QLabel *labelName() const { return m_labelName; }
    // The amount and the price labels (no members on the phone; for tests).
    QLabel *amountLabel() const { return m_amount; }
    QLabel *priceLabel() const { return m_price; }

private:
    QPointer<QLabel> m_label;
    QPointer<QLabel> m_labelName;
    QPointer<QLabel> m_amount;
    QPointer<QLabel> m_price;
};
