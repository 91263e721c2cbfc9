/*
 * Implements the pager fixtures. PagerTime puts the Scheduler in manual time for its life; its
 * destructor finishes every running Animation before handing time back, and advance goes through
 * advanceTime. makePhoneWindow and flushEvents bring a window and its queued events to rest.
 * Finger turns press, move and release into mouse events sent to the window's native handle, and
 * keeps the last point so release() lifts where the finger is. PagerRecorder::cardPagerView makes
 * or refreshes a Button or a CardFace on each call and records it.
 */
#include "PagerTestSupport.h"
#include "TimeSteps.h"

#include "platform/threads/Scheduler.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace tide::test {

PagerTime::PagerTime()
{
    Scheduler::instance().setManual(true);
}

PagerTime::~PagerTime()
{
    // Running animations are finished while time is still manual, so none carries on past this
    // object.
    Animation::finishAll();
    Scheduler::instance().setManual(false);
}

void PagerTime::advance(qint64 ms)
{
    advanceTime(ms);
}

std::unique_ptr<QWidget> makePhoneWindow(QSize size)
{
    auto window = std::make_unique<QWidget>();
    // A fixed size, so layouts see exactly the phone's size.
    window->setFixedSize(size);
    setBackgroundColor(window.get(), Qt::white);
    window->show();
    setKeyWindow(window.get());
    // Lets the show and key-window changes be handled before the window is returned.
    QCoreApplication::processEvents();
    return window;
}

void flushEvents()
{
    QCoreApplication::sendPostedEvents();
    // Deferred deletions are asked for by their own type; the plain call before does not deliver
    // them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void Finger::send(int type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // Stored first, so release() with no point lifts at this one.
    m_at = at;
    const QPointF global = m_window->mapToGlobal(at);
    // Finger points are window coordinates, so they serve as both the local and the window
    // position; only the global one is mapped.
    QMouseEvent event(QEvent::Type(type), at, at, global, button, buttons, Qt::NoModifier);
    // Sent to the QWindow, not the widget, so Qt finds the widget under the point as it does for
    // real input.
    QCoreApplication::sendEvent(m_window->windowHandle(), &event);
    QCoreApplication::processEvents();
}

void Finger::press(QPointF at)
{
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}

void Finger::moveTo(QPointF at)
{
    // Moves come a frame apart, as a finger's do.
    advanceTime(16);
    send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
}

void Finger::release()
{
    release(m_at);
}

void Finger::release(QPointF at)
{
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

void Finger::grab(QPointF at, qreal towardX)
{
    press(at);
    // Example: grab({300, 300}) with the default towardX moves to (290, 300); zero or a positive
    // towardX goes to (310, 300).
    moveTo(at + QPointF(10 * (towardX < 0 ? -1 : 1), 0));
}

CardFace::CardFace(const QString &t, const QColor &c, QWidget *parent)
    : QWidget(parent)
    , title(t)
    , colour(c)
{
}

void CardFace::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The face is inset 8 points left and right and 6 top and bottom, with corners of radius 10;
    // the title is centred on the whole widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(8, 6, -8, -6), 10, 10);
    p.setPen(Qt::white);
    QFont f = font();
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, title);
}

QWidget *PagerRecorder::cardPagerView(CardPagerView *, int index, QWidget *reusingView)
{
    made << QStringLiteral("view(%1,%2)").arg(index).arg(reusingView ? "reused" : "new");
    // Null is recorded too, so the list has one entry per call.
    offered << reusingView;
    static const QColor colours[] = {QColor("#3e9be1"), QColor("#5cb85c"), QColor("#f0ad4e"), QColor("#d9534f"),
                                     QColor("#8e6cc9")};
    // Keeps negative indexes in range: index -1 gives -1 % 5 = -1, then (-1 + 5) % 5 = 4, the last
    // colour.
    const QColor colour = colours[((index % 5) + 5) % 5];
    const QString title = QStringLiteral("卡片 %1").arg(index + 1);
    QWidget *view = reusingView;
    if (buttons) {
        auto *button = qobject_cast<Button *>(view);
        if (!button) {
            button = new Button;
            // Connected only when the button is new, so a reused button never counts a click
            // twice.
            QObject::connect(button, &QAbstractButton::clicked, this, [this] { ++buttonClicks; });
        }
        button->setTitle(QStringLiteral("范围%1").arg(index + 1));
        button->setTitleColor(QColor("#333333"));
        button->setTitleColor(QColor("#3e9be1"), Button::Selected);
        view = button;
    } else {
        // CardFace declares no Q_OBJECT, so qobject_cast cannot recognise it; dynamic_cast can.
        auto *card = dynamic_cast<CardFace *>(view);
        if (!card) {
            card = new CardFace(title, colour);
            if (buttonInsideCards) {
                auto *inner = new Button(card);
                inner->setTitle(QStringLiteral("详情"));
                inner->setTitleColor(Qt::white);
                setFrame(inner, QRectF(20, 20, 60, 30));
                QObject::connect(inner, &QAbstractButton::clicked, this, [this] { ++buttonClicks; });
            }
        }
        // Title and colour are set on every call, so a reused card shows its new index.
        card->title = title;
        card->colour = colour;
        card->update();
        view = card;
    }
    // Every view, new or reused, gets its frame reset to viewSize at the origin.
    setFrame(view, QRectF(QPointF(0, 0), viewSize));
    if (!reusingView)
        views << view;
    return view;
}

} // namespace tide::test
