#include "platform/ui/AlertView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/PaintInBands.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/View.h"
#include "platform/ui/WindowLevel.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace tide {

namespace {
constexpr qreal kBoxWidth = 270;
constexpr qreal kButtonHeight = 44;

QList<QPointer<AlertView>> &queue()
{
    static QList<QPointer<AlertView>> list;
    return list;
}

// The dimmed cover over the window with the alert's box in the middle. It
// takes every touch, so nothing under it can be used while it shows. Both
// are translucent, painted by the painting thread alone (PaintInBands.h).
class AlertPanel : public QWidget
{
public:
    explicit AlertPanel(QWidget *parent)
        : QWidget(parent)
    {
        m_box = new QWidget(this);
        if (parent)
            parent->installEventFilter(this);
    }
    QWidget *box() const { return m_box; }
    QList<QRectF> separators;

    void place()
    {
        if (parentWidget())
            setGeometry(parentWidget()->rect());
        m_box->move(qRound((width() - m_box->width()) / 2.0), qRound((height() - m_box->height()) / 2.0));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            place();
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        fillRectInBands(p, rect(), QColor(0, 0, 0, 100));
        QPainterPath box;
        box.addRoundedRect(QRectF(m_box->geometry()), 7, 7);
        paintInBands(p, box, [&box](QPainter &band) { band.fillPath(box, QColor(248, 248, 248, 245)); });
        p.setPen(Qt::NoPen);
        for (const QRectF &line : separators)
            p.fillRect(line.translated(m_box->pos()), QColor("#c8c7cc"));
    }
    void mousePressEvent(QMouseEvent *) override {}
    void mouseReleaseEvent(QMouseEvent *) override {}

private:
    QWidget *m_box;
};
} // namespace

AlertView::AlertView(const QString &title, const QString &message, const QString &cancelButtonTitle,
                     const QStringList &otherButtonTitles)
    : m_title(title)
    , m_message(message)
{
    if (!cancelButtonTitle.isNull()) {
        m_buttons << cancelButtonTitle;
        m_hasCancel = true;
    }
    m_buttons << otherButtonTitles;
}

AlertView::~AlertView()
{
    m_done = true;
    const bool wasShown = current() == this;
    queue().removeAll(this);
    delete m_panel.data();
    // An alert deleted while on screen lets the next one show.
    if (wasShown) {
        if (AlertView *next = current())
            next->display();
    }
}

AlertView *AlertView::show(const QString &title, const QString &message, const QString &button)
{
    auto *alert = new AlertView(title, message, button);
    alert->show();
    return alert;
}

void AlertView::show()
{
    if (queue().contains(this) || m_done)
        return;
    queue().removeAll(nullptr);
    queue() << this;
    if (queue().first() == this)
        display();
}

AlertView *AlertView::current()
{
    queue().removeAll(nullptr);
    return queue().isEmpty() ? nullptr : queue().first().data();
}

int AlertView::queuedCount()
{
    queue().removeAll(nullptr);
    return qMax(0, int(queue().size()) - 1);
}

void AlertView::display()
{
    QWidget *window = keyWindow();
    auto *panel = new AlertPanel(window);
    if (!window)
        panel->resize(320, 568);
    m_panel = panel;
    // A window that goes takes its alert with it, and every alert waiting
    // behind it: none of them is put into a window being destroyed.
    connect(panel, &QObject::destroyed, this, [this] {
        if (!m_done)
            dropQueue();
    });
    QWidget *box = panel->box();

    // Texts: the title in bold, the message under it, both centred and
    // wrapped within the box.
    const qreal textWidth = kBoxWidth - 32;
    qreal y = 20;
    auto addText = [&](const QString &text, const QFont &font) {
        if (text.isEmpty())
            return;
        auto *label = new QLabel(text, box);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setFont(font);
        const QSizeF size = measureText(text, font, textWidth);
        label->setGeometry(16, qRound(y), qRound(textWidth), qCeil(size.height()) + 2);
        y += size.height() + 6;
    };
    addText(m_title, Fonts::boldSystem(17));
    addText(m_message, Fonts::system(14));
    y = qMax<qreal>(y + 14, 60);

    // Two buttons sit side by side, the cancel button on the left; any other
    // number stack, the cancel button last.
    QList<int> order;
    for (int i = m_hasCancel ? 1 : 0; i < m_buttons.size(); ++i)
        order << i;
    const bool sideBySide = m_buttons.size() == 2;
    if (m_hasCancel) {
        if (sideBySide)
            order.prepend(0);
        else
            order.append(0);
    }
    auto addButton = [&](int index, const QRectF &r) {
        auto *b = new Button(box);
        b->setTitle(m_buttons[index]);
        b->setTitleFont(index == cancelButtonIndex() ? Fonts::boldSystem(17) : Fonts::system(17));
        b->setTitleColor(QColor("#007aff"));
        b->setTitleColor(QColor("#7fbcff"), Button::Highlighted);
        b->setGeometry(r.toRect());
        QPointer<AlertView> self(this);
        connect(b, &QAbstractButton::clicked, this, [self, index] {
            if (self)
                self->pressButton(index);
        });
    };
    if (sideBySide) {
        panel->separators << QRectF(0, y, kBoxWidth, 0.5) << QRectF(kBoxWidth / 2, y, 0.5, kButtonHeight);
        addButton(order[0], QRectF(0, y, kBoxWidth / 2, kButtonHeight));
        addButton(order[1], QRectF(kBoxWidth / 2, y, kBoxWidth / 2, kButtonHeight));
        y += kButtonHeight;
    } else {
        for (int index : order) {
            panel->separators << QRectF(0, y, kBoxWidth, 0.5);
            addButton(index, QRectF(0, y, kBoxWidth, kButtonHeight));
            y += kButtonHeight;
        }
    }
    box->resize(int(kBoxWidth), qCeil(y));
    panel->place();
    panel->show();
    // As the phone's alert window, the panel stays in front of whatever the
    // window shows after it: a new root view, a presented page, an overlay.
    setWindowLevel(panel, WindowLevel::Alert);
}

void AlertView::pressButton(int index)
{
    if (m_done || index < 0 || index >= m_buttons.size())
        return;
    if (current() != this)
        return; // still waiting in the queue: nothing of it shows yet
    m_done = true;
    QPointer<AlertView> self(this);
    if (m_clicked)
        m_clicked(this, index);
    if (self)
        remove();
}

void AlertView::dismiss()
{
    m_done = true;
    remove();
}

void AlertView::dropQueue()
{
    const QList<QPointer<AlertView>> dropped = std::exchange(queue(), {});
    for (const QPointer<AlertView> &alert : dropped) {
        if (!alert)
            continue;
        alert->m_done = true;
        alert->deleteLater();
    }
}

void AlertView::remove()
{
    const bool wasShown = current() == this;
    queue().removeAll(this);
    if (m_panel) {
        m_panel->hide();
        m_panel->deleteLater();
    }
    m_panel = nullptr;
    deleteLater();
    if (wasShown) {
        if (AlertView *next = current())
            next->display();
    }
}

} // namespace tide
