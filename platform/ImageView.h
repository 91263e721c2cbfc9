#pragma once
// The phone's image view: shows an image (and, while highlighted, its
// highlighted image) stretched to its bounds, or fitted, filled or centred.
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
    QPixmap image() const { return m_image; }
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
    QPixmap m_image;
    QPixmap m_highlightedImage;
    bool m_highlighted = false;
    ContentMode m_mode = ScaleToFill;
};

} // namespace tide
