#pragma once
// One promotion row of the promotion lists, 70 points high: the picture on
// the left, the name and the dates to its right, a separator half a point
// high at its bottom (y 69.5).
#include <QLabel>
#include <QPointer>
#include <QWidget>

class RecommendActiyTableViewCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPictureTag = 1000;
    static inline const QString reuseIdentifier = QStringLiteral("cell");

    explicit RecommendActiyTableViewCell(QWidget *parent = nullptr);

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
