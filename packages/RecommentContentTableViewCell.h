#pragma once
// A content row with a picture, a type mark, a title and a message. Built
// for the recommendations screen, which lists its content as pictures only.
#include "platform/ui/ImageView.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

class RecommentContentTableViewCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPictureTag = 1000;

    explicit RecommentContentTableViewCell(QWidget *parent = nullptr);

    QWidget *imageViews() const { return m_imageViews; }
    tide::ImageView *imageViewTypes() const { return m_imageViewTypes; }
    QLabel *labelTitle() const { return m_labelTitle; }
    QLabel *labelMessage() const { return m_labelMessage; }

private:
    QPointer<QWidget> m_imageViews;
    QPointer<tide::ImageView> m_imageViewTypes;
    QPointer<QLabel> m_labelTitle;
    QPointer<QLabel> m_labelMessage;
};
