#pragma once
// The phone's image view: shows an image (and, while highlighted, its
// highlighted image) stretched to its bounds, or fitted, filled or centred,
// made once at the size it is shown (ShownPicture).
#include "platform/ui/ShownPicture.h"

#include <QPixmap>
#include <QWidget>

namespace tide {

class ImageView : public QWidget
{
    Q_OBJECT
public:
    enum ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center };

    explicit ImageView(QWidget *parent = nullptr);
    explicit ImageView(const QPixmap &image, QWidget *parent = nullptr);

    void setImage(const QPixmap &image);
    // The image of that name (see imageNamed), decoded the first time it is
    // drawn or asked for: for pictures not shown at once.
    void setImageNamed(const QString &name);
    QPixmap image() const;
    void setHighlightedImage(const QPixmap &image);
    QPixmap highlightedImage() const { return m_highlightedImage; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    void setContentMode(ContentMode mode);
    ContentMode contentMode() const { return m_mode; }

    // The image's size in points.
    QSize sizeHint() const override;
    void sizeToFit();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    mutable QPixmap m_image;
    mutable QString m_pendingName; // a named image not decoded yet
    QPixmap m_highlightedImage;
    ShownPicture m_shown;
    bool m_highlighted = false;
    ContentMode m_mode = ScaleToFill;
};

} // namespace tide
