#pragma once
// The phone's on/off switch (51 x 31 points): a rounded track that fills
// with the on-tint colour and a round knob that slides across. A tap flips it
// and emits valueChanged(isOn) — only for the user's flips, never for
// setOn() from code, as on the phone. A disabled switch is drawn at half
// strength. Its translucent parts (the knob's rim, the tint as it comes and
// goes, all of a disabled switch) are painted by the painting thread alone
// (PaintInBands.h).
#include <QAbstractButton>
#include <QColor>
#include <QPointer>

namespace tide {

class Animation;

class Switch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit Switch(QWidget *parent = nullptr);

    bool isOn() const { return isChecked(); }
    void setOn(bool on, bool animated = false);
    void setOnTintColor(const QColor &color);
    QColor onTintColor() const { return m_onTint; }

    QSize sizeHint() const override { return QSize(51, 31); }
    // Where the knob stands: 0 off, 1 on (between while it slides).
    qreal knobPosition() const { return m_knob; }

signals:
    void valueChanged(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;

private:
    void slideTo(bool on, bool animated);
    QColor m_onTint = QColor(76, 217, 100);
    qreal m_knob = 0;
    QPointer<Animation> m_slide;
};

} // namespace tide
