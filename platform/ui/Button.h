#pragma once
// The phone's custom button: an image, a background image, a title and a
// title colour for each control state (normal, highlighted while pressed,
// disabled, selected, and selected while pressed), falling back to the
// normal state's value when a state has none. Its touch-up-inside is Qt's
// clicked() signal. text() always holds the title shown now.
#include "platform/ui/ShownPicture.h"

#include <QAbstractButton>
#include <QFont>
#include <QHash>
#include <QMarginsF>
#include <QPixmap>

namespace tide {

class Button : public QAbstractButton
{
    Q_OBJECT
public:
    enum State { Normal = 0, Highlighted = 1, Disabled = 2, Selected = 4 };

    explicit Button(QWidget *parent = nullptr);

    void setImage(const QPixmap &image, int state = Normal);
    void setBackgroundImage(const QPixmap &image, int state = Normal);
    void setTitle(const QString &title, int state = Normal);
    void setTitleColor(const QColor &color, int state = Normal);
    QPixmap image(int state = Normal) const { return m_images.value(state); }
    QPixmap backgroundImage(int state = Normal) const { return m_backgrounds.value(state); }
    QString title(int state = Normal) const { return m_titles.value(state); }

    void setTitleFont(const QFont &font);
    QFont titleFont() const { return font(); }
    // Where the title sits: Qt::AlignLeft, AlignHCenter (default), AlignRight.
    void setContentHorizontalAlignment(Qt::Alignment alignment);
    void setTitleEdgeInsets(const QMarginsF &insets);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHighlighted() const { return isDown(); }

    // The state shown now, and what it shows.
    int currentState() const;
    QString currentTitle() const;
    QPixmap currentImage() const;
    QPixmap currentBackgroundImage() const;
    QColor currentTitleColor() const;

    // Natural size: the background image's, else the image's and title's.
    QSize sizeHint() const override;
    void sizeToFit();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    template <typename T>
    T lookUp(const QHash<int, T> &values) const;
    void refresh();

    QHash<int, QPixmap> m_images;
    QHash<int, QPixmap> m_backgrounds;
    QHash<int, QString> m_titles;
    QHash<int, QColor> m_titleColors;
    ShownPicture m_shownBackground;
    ShownPicture m_shownImage;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
    QMarginsF m_titleInsets;
    bool m_selected = false;
};

} // namespace tide
