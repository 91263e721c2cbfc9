#pragma once
// The title view of the navigation bars: a rectangle of the program's blue with
// one centred white title. Screens keep labelTitle() to change the text later
// (the browser shows the loaded page's title there).
#include "platform/Text.h"

#include <QLabel>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <optional>

class MyNavgationView : public QWidget
{
    Q_OBJECT
public:
    // The title view every screen uses: blue background, a label over the whole
    // view with the title in white, centred, 20-point system font, one line.
    MyNavgationView(const QRectF &frame, const tide::Text &andTitle, QWidget *parent = nullptr);
    // A bare view of the given frame: no label, no colour.
    explicit MyNavgationView(const QRectF &frame, QWidget *parent = nullptr);

    QLabel *labelTitle() const { return m_labelTitle; }
    // Replaces the reference only; the new label is not added to the view.
    void setLabelTitle(QLabel *label) { m_labelTitle = label; }

    std::optional<QColor> backgroundColor() const { return m_background; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QLabel> m_labelTitle;
    std::optional<QColor> m_background;
};
