#pragma once
// The phone's spinning activity indicator: twelve spokes whose brightness
// turns once a second. It turns on the Scheduler and hides when stopped.
// The spokes that fade are painted by the painting thread alone
// (PaintInBands.h).
#include <QColor>
#include <QWidget>

namespace tide {

class Timer;

class ActivityIndicatorView : public QWidget
{
    Q_OBJECT
public:
    enum Style { WhiteLarge, White, Gray };
    explicit ActivityIndicatorView(Style style = Gray, QWidget *parent = nullptr);
    ~ActivityIndicatorView() override;

    void startAnimating();
    void stopAnimating();
    void setColor(const QColor &color);
    // 37 points for the large style, 20 for the others.
    QSize sizeHint() const override;
    int phase() const { return m_phase; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Style m_style;
    QColor m_color;
    Timer *m_timer;
    int m_phase = 0;
};

} // namespace tide
