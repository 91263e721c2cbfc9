#pragma once
// One promotion row of the promotion lists, 70 points high: the picture on
// the left, the name and the dates to its right, a separator half a point
// high at its bottom (y 69.5).
#include <QLabel>
#include <QPointer>
#include <QWidget>

class ManageDatasPort;
namespace tide {
class TableView;
}

class RecommendActiyTableViewCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPictureTag = 1000;
    static inline const QString reuseIdentifier = QStringLiteral("cell");

    explicit RecommendActiyTableViewCell(QWidget *parent = nullptr);

    // A row for the table: one it set aside for reuse (the row's own when
    // there is one), or a new one with a picture view of its own at (10, 10),
    // 120 by 50, in place of the one it is built with.
    static RecommendActiyTableViewCell *dequeueFrom(tide::TableView &table, int row);
    // Shows a promotion: its name, its dates ("begin-end") and its picture
    // over the placeholder "jiazai.png", everything a reused row showed
    // before replaced.
    void showPromotion(const ManageDatasPort &promotion);

    // The picture (always tagged 1000).
    QWidget *imageViews() const { return m_imageViews; }
    // Replaces the picture: every subview tagged 1000 goes, the view comes in
    // its place with the tag.
    void setImageViews(QWidget *view);
    QLabel *labelMessage() const { return m_labelMessage; }
    QLabel *labelTimes() const { return m_labelTimes; }

    int row = 0;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setUpdate();
    QPointer<QWidget> m_imageViews;
    QPointer<QLabel> m_labelMessage;
    QPointer<QLabel> m_labelTimes;
};
