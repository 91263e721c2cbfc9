#pragma once
// A row of the recommendations screen's application list: a picture, the
// title, a multi-line subtitle and an install button.
#include "platform/ui/Button.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

class RecommendDownTableViewCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPictureTag = 1000;
    static inline const QString reuseIdentifier = QStringLiteral("cell3");

    explicit RecommendDownTableViewCell(QWidget *parent = nullptr);

    QWidget *imageViews() const { return m_imageViews; }
    // Replaces the picture, as the promotion rows do.
    void setImageViews(QWidget *view);
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *nameLabel() const { return m_nameLabel; }
    tide::Button *installBtn() const { return m_installBtn; }

private:
    QPointer<QWidget> m_imageViews;
    QPointer<QLabel> m_titleLabel;
    QPointer<QLabel> m_nameLabel;
    QPointer<tide::Button> m_installBtn;
};
