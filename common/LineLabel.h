#pragma once
// A one-line plain-text label in the manner of the phone's: the text is drawn
// on one line, vertically centred, in the label's alignment; text that is too
// wide is shortened at the end with "…" (the phone's default), or, for labels
// that must show every digit, squeezed horizontally to the label's width.
#include <QLabel>

namespace tide {

class LineLabel : public QLabel
{
public:
    enum Overflow { TruncateTail, TruncateMiddle, SqueezeToFit };

    explicit LineLabel(QWidget *parent = nullptr);
    LineLabel(const QString &text, QWidget *parent = nullptr);

    void setTextColor(const QColor &color);
    QColor textColor() const;

    void setOverflow(Overflow overflow);
    Overflow overflow() const { return m_overflow; }

    // The text as drawn at the current width (shortened when it is too wide).
    QString displayedText() const;
    // The horizontal factor the text is drawn with (1 unless squeezed).
    qreal squeezeFactor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Overflow m_overflow = TruncateTail;
};

} // namespace tide
