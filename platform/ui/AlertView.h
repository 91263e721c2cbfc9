#pragma once
// The phone's alert: a title (may be empty), a message, a cancel button at
// index 0 and other buttons from index 1 (from 0 when there is no cancel
// button), a tag, and a handler told the index of the pressed button.
// show() never blocks: the alert goes into the program's one queue and is
// put over the key window when every alert shown before it is gone, where it
// stays in front of everything the window shows after it (a new root view, a
// presented or pushed page, an overlay, the network activity indicator: see
// platform/ui/WindowLevel.h) until it is answered. Pressing a button calls
// the handler, then takes the alert away and deletes it. When the window
// under the alert on screen goes, that alert and every one waiting behind it
// go with it, unshown.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace tide {

class AlertView : public QObject
{
    Q_OBJECT
public:
    AlertView(const QString &title, const QString &message, const QString &cancelButtonTitle = QString(),
              const QStringList &otherButtonTitles = {});
    ~AlertView() override;

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    void setTag(int tag) { m_tag = tag; }
    int tag() const { return m_tag; }
    // The button titles in index order.
    QStringList buttonTitles() const { return m_buttons; }
    int cancelButtonIndex() const { return m_hasCancel ? 0 : -1; }
    int firstOtherButtonIndex() const { return m_hasCancel ? 1 : 0; }

    void setClickedHandler(std::function<void(AlertView *alert, int buttonIndex)> handler)
    {
        m_clicked = std::move(handler);
    }

    // Queues the alert; the queue owns it from now on.
    void show();
    bool isVisible() const { return m_panel != nullptr; }
    // What a tap on the button does: the handler, then the alert goes.
    void pressButton(int index);
    // Takes the alert away without calling the handler.
    void dismiss();

    // The alert on screen, and how many wait behind it.
    static AlertView *current();
    static int queuedCount();
    // The panel on screen (the dimmed cover with the box), for tests.
    QWidget *panel() const { return m_panel; }

    // A one-button alert in one line.
    static AlertView *show(const QString &title, const QString &message, const QString &button);

private:
    void display();
    void remove();
    // Takes every alert away, shown or waiting, without showing another.
    static void dropQueue();

    QString m_title;
    QString m_message;
    QStringList m_buttons;
    bool m_hasCancel = false;
    int m_tag = 0;
    std::function<void(AlertView *, int)> m_clicked;
    QPointer<QWidget> m_panel;
    bool m_done = false;
};

} // namespace tide
