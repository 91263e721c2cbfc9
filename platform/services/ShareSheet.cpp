/*
 * Builds a dialog showing the share text, an optional thumbnail, a three-column grid of platform
 * buttons and a cancel button, and drives one share through it. A platform press goes to choose,
 * which sets m_sharing, holds the program's quit, disables every button and hands the text and
 * picture to ShareKit with a callback that reaches finish only while the sheet still exists.
 * cancel and reject give a Cancel response instead, but only while no share is under way. finish
 * sets m_done, hides the sheet, emits shareFinished, tells the delegate, then closes the sheet and
 * lets the quit go.
 */
#include "platform/services/ShareSheet.h"

#include "platform/ui/PhoneApp.h"
#include "platform/ui/ShownPicture.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tide {

ShareSheet::ShareSheet(QWidget *controller, const QString &shareText, const QPixmap &shareImage,
                       const QStringList &platforms, ShareKitDelegate *delegate)
    : QDialog(controller)
    , m_controller(controller)
    , m_text(shareText)
    , m_image(shareImage)
    , m_platforms(platforms)
    , m_delegate(delegate)
{
    setObjectName(QStringLiteral("ShareSheet"));
    setWindowTitle(QStringLiteral("分享"));
    // Closing the sheet deletes it, so the kit's callback and finish reach it through guarded
    // pointers.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("分享到"), this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto *text = new QLabel(this);
    text->setObjectName(QStringLiteral("share.text"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setText(shareText);
    layout->addWidget(text);

    if (!shareImage.isNull()) {
        auto *picture = new QLabel(this);
        picture->setObjectName(QStringLiteral("share.image"));
        picture->setAlignment(Qt::AlignCenter);
        // Made 80 points large by this thread alone: Qt's smooth scaling
        // hands a large picture's rows to its thread pool and waits for them.
        const qreal ratio = shareImage.devicePixelRatio();
        // The bound is in device pixels, so for example a 400x200 picture at ratio 2 is bounded by
        // 160x160 and becomes 160x80; a 1000x1 strip scales to 160x0, which expandedTo raises to
        // 160x1.
        const QSize size = shareImage.size().scaled(QSize(80, 80) * ratio, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        QPixmap shown = QPixmap::fromImage(ShownPicture::scaled(shareImage.toImage(), size));
        // Setting the ratio back makes those 160x80 device pixels show as 80x40 points.
        shown.setDevicePixelRatio(ratio);
        picture->setPixmap(shown);
        layout->addWidget(picture);
    }

    auto *grid = new QGridLayout;
    int i = 0;
    for (const QString &name : platforms) {
        auto *button = new QPushButton(ShareKit::platformTitle(name), this);
        button->setObjectName(QStringLiteral("share.") + name);
        // Not auto-default, so Enter in the dialog does not fire a share.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, name] { choose(name); });
        // Three buttons per row: the fifth button (i = 4) goes to row 1, column 1.
        grid->addWidget(button, i / 3, i % 3);
        ++i;
    }
    layout->addLayout(grid);

    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("share.cancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &ShareSheet::cancel);
    layout->addWidget(m_cancel);
}

QPushButton *ShareSheet::buttonFor(const QString &platform) const
{
    return findChild<QPushButton *>(QStringLiteral("share.") + platform);
}

void ShareSheet::choose(const QString &platform)
{
    // Repeated presses, a press after finish, and names not among the platforms given are all
    // ignored.
    if (m_done || m_sharing || !m_platforms.contains(platform))
        return;
    // The share is made once the outbox has taken it; the sheet takes no
    // other choice meanwhile, and holds the program's quit.
    m_sharing = true;
    PhoneApp::instance().holdQuit(this);
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setEnabled(false);
    // The sheet can be destroyed before the kit answers, for instance with its parent widget; the
    // guarded pointer then drops the response.
    QPointer<ShareSheet> self(this);
    ShareKit::instance().shareTo(platform, m_text, m_image, [self](const ShareResponse &response) {
        if (self)
            self->finish(response);
    });
}

void ShareSheet::cancel()
{
    if (m_done || m_sharing)
        return;
    ShareResponse response;
    response.responseCode = ShareResponse::Cancel;
    response.message = QStringLiteral("cancelled");
    finish(response);
}

void ShareSheet::reject()
{
    // Esc or closing the window while a share is under way does nothing; the sheet closes when the
    // share's response arrives in finish.
    if (m_sharing)
        return;
    cancel();
    QDialog::reject();
}

void ShareSheet::finish(const ShareResponse &response)
{
    // Set first, so a choose or cancel made from a slot of shareFinished is ignored.
    m_done = true;
    // The sheet goes first; the report follows, as the phone's kit does.
    hide();
    QPointer<ShareSheet> self(this);
    emit shareFinished(response);
    // A slot of shareFinished may delete the sheet, and m_controller becomes null if the
    // controller is gone; in either case the delegate is not called.
    if (self && m_delegate && m_controller)
        m_delegate->didFinishShareInViewController(response);
    if (!self)
        return;
    close();
    PhoneApp::instance().letQuitGo(this);
}

} // namespace tide
