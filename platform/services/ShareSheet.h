#pragma once
// The share sheet: the text and picture to share, one button per usable
// platform (object names "share.<platform>") and "取消" ("share.cancel").
// A platform button hands the share to the kit, and the sheet waits (its
// buttons off) until the kit's outbox has taken it, holding the program's
// quit meanwhile (PhoneApp::holdQuit: a quit asked then goes ahead once the
// share is made); either way the sheet closes and then reports the response.
// It stands in front of the window it is shown over (WindowInFront), which
// takes no input until the sheet has gone but can still be closed: that
// quits the program, the share under way made first. Closing the sheet's
// own window (or Esc) cancels it; while a share is being made, the sheet
// closes once it is made.
#include "platform/services/ShareKit.h"

#include <QDialog>
#include <QPointer>

class QPushButton;

namespace tide {

class ShareSheet : public QDialog
{
    Q_OBJECT
public:
    ShareSheet(QWidget *controller, const QString &shareText, const QPixmap &shareImage,
               const QStringList &platforms, ShareKitDelegate *delegate);

    QStringList platforms() const { return m_platforms; }
    QString shareText() const { return m_text; }
    QPushButton *buttonFor(const QString &platform) const;
    QPushButton *cancelButton() const { return m_cancel; }

    // What a press does, for callers without a pointer at hand.
    void choose(const QString &platform);
    void cancel();

signals:
    void shareFinished(const tide::ShareResponse &response);

protected:
    void reject() override; // Esc or closing the window: cancelled

private:
    void finish(const ShareResponse &response);

    QPointer<QWidget> m_controller;
    QString m_text;
    QPixmap m_image;
    QStringList m_platforms;
    ShareKitDelegate *m_delegate;
    QPushButton *m_cancel = nullptr;
    bool m_done = false;
    bool m_sharing = false;
};

} // namespace tide
