#pragma once
// The phone's one window: a fixed screen of 320 x 568 points (320 x 480 for
// the 3.5-inch screen) holding the root view.
#include <QPointer>
#include <QWidget>

class PhoneWindow : public QWidget
{
    Q_OBJECT
public:
    explicit PhoneWindow(QWidget *parent = nullptr);

    // Replaces the root view; the window owns it.
    void setRootWidget(QWidget *root);
    QWidget *rootWidget() const { return m_root; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> m_root;
    bool m_framed = false;
};
