#pragma once
// An image view in the manner of the phone's: it shows one picture, stretched
// over its bounds by default, and lets touches pass through to what lies
// below. A picture may carry cap insets (in points): the edges inside them keep
// their size and only the middle stretches, as with the phone's resizable
// images.
#include "platform/ui/ShownPicture.h"

#include <QMarginsF>
#include <QPixmap>
#include <QWidget>

namespace tide {

// A picture with the cap insets it stretches by (none: stretched whole).
struct StretchableImage
{
    QPixmap image;
    QMarginsF capInsets;
};

// A fresh transparent canvas of a size in points, at the device scale, for
// drawing pictures in code.
QImage makeCanvas(const QSizeF &points);

class PictureView : public QWidget
{
public:
    enum ContentMode { ScaleToFill, AspectFit, Center };

    explicit PictureView(QWidget *parent = nullptr);

    // A null pixmap clears the view.
    void setImage(const QPixmap &image, const QMarginsF &capInsets = {});
    QPixmap image() const { return m_image; }
    QMarginsF capInsets() const { return m_capInsets; }
    bool hasImage() const { return !m_image.isNull(); }

    void setContentMode(ContentMode mode);
    ContentMode contentMode() const { return m_mode; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_image;
    QMarginsF m_capInsets;
    ShownPicture m_shown;
    ContentMode m_mode = ScaleToFill;
};

} // namespace tide
