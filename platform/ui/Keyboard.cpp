/*
 * A singleton follows the application's focus changes and counts the keyboard as shown while a
 * text input has focus. It emits the will and did signals in pairs, and only when that state
 * flips.
 */
#include "platform/ui/Keyboard.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace tide {

Keyboard &Keyboard::instance()
{
    static Keyboard keyboard;
    return keyboard;
}

Keyboard::Keyboard()
{
    // Only under a QApplication is focus followed; otherwise the keyboard stays hidden and no
    // signal is ever sent.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        connect(app, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });
        // The starting state comes from the current focus, so the first change is not misreported.
        m_visible = isTextInput(QApplication::focusWidget());
    }
}

bool Keyboard::isTextInput(const QWidget *widget)
{
    if (!widget || !widget->isEnabled())
        return false;
    // The property marks a widget as an input before any read-only test is made.
    if (widget->property("tideTextInput").toBool())
        return true;
    if (auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    return false;
}

void Keyboard::focusMoved(QWidget *now)
{
    const bool input = isTextInput(now);
    // Focus moving between two inputs, or between two non-inputs, sends nothing.
    if (input == m_visible)
        return;
    m_visible = input;
    if (input) {
        emit willShow();
        emit didShow();
    } else {
        emit willHide();
        emit didHide();
    }
}

} // namespace tide
