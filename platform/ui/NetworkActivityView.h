#pragma once
// The network activity indicator where the phone's status bar (the top 20
// points) shows it, after the carrier's name at its left: a white spinner on
// a dark chip, which shows over a white window as over a coloured bar. It
// takes no touches. PhoneApp lays it over its window while the indicator is
// on. The chip is translucent, painted by the painting thread alone.
#include <QWidget>

namespace tide {

class ActivityIndicatorView;

class NetworkActivityView : public QWidget
{
public:
    explicit NetworkActivityView(QWidget *window);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ActivityIndicatorView *m_spinner;
};

} // namespace tide
