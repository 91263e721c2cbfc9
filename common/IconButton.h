#pragma once
// A plain picture button in the manner of the phone's custom buttons: one
// image for the normal state and one for the selected state, drawn centred at
// its own size (shrunk to fit when larger); the image darkens while the button
// is pressed. A tap that ends inside the button emits clicked().
#include "platform/ui/ShownPicture.h"

#include <QAbstractButton>
#include <QPixmap>

namespace tide {

class IconButton : public QAbstractButton
{
public:
    explicit IconButton(QWidget *parent = nullptr);

    void setNormalImage(const QPixmap &image);
    void setSelectedImage(const QPixmap &image);
    QPixmap normalImage() const { return m_normal; }
    QPixmap selectedImage() const { return m_selected; }
    // The image shown now: the selected one while selected (the normal one
    // when there is none).
    QPixmap currentImage() const;

    void setSelected(bool selected);
    bool isSelected() const { return m_isSelected; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_normal;
    QPixmap m_selected;
    ShownPicture m_shown;
    bool m_isSelected = false;
};

} // namespace tide
