#pragma once
// A label that wraps its text at any character, as the phone's character
// wrap does: a text without break opportunities of its own (an address, an
// amount such as "1536M") still breaks where the line is full. It paints the
// text within its rectangle in its text colour (QPalette::WindowText), by
// its alignment (vertically centred unless told otherwise).
#include <QLabel>

namespace tide {

class CharWrapLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CharWrapLabel(const QString &text = QString(), QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tide
