#pragma once
// The on-screen keyboard's will-show and will-hide notifications, as screens
// on the phone hear them. This machine types on a real keyboard, so the
// phone's keyboard counts as shown while a text input of the program (a line
// edit or text edit that takes input, or a widget with the property
// "tideTextInput") holds the keyboard focus, and as hidden once the focus
// leaves every text input (another widget, or none). Moving the focus from
// one text field to another keeps it shown, as on the phone.
//
// Screens connect to the signals with themselves as the context, so the
// connection ends with the screen.
#include <QObject>
#include <QPointer>

class QWidget;

namespace tide {

class Keyboard : public QObject
{
    Q_OBJECT
public:
    // The height the phone's keyboard covers, in points.
    static constexpr int kHeight = 216;

    static Keyboard &instance();

    bool isVisible() const { return m_visible; }
    // Whether the focus on this widget brings the keyboard up.
    static bool isTextInput(const QWidget *widget);

signals:
    void willShow();
    void didShow();
    void willHide();
    void didHide();

private:
    Keyboard();
    void focusMoved(QWidget *now);
    bool m_visible = false;
};

} // namespace tide
