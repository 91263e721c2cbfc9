#pragma once
// The balance-threshold dialog: a panel over the whole window with one field
// in yuan, prefilled from the key store ("usePageNow", 10 when unset). Save
// checks the entry (not empty, 0 to 100000), hands it to the delegate as
// typed and removes the dialog; cancel only removes it. The dialog writes
// nothing itself.
#include "app/SettingPageViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include <QLineEdit>
#include <QPointer>
#include <QRectF>
#include <QWidget>

namespace tide {
class AlertView;
} // namespace tide

class SettingPageView : public QWidget
{
    Q_OBJECT
public:
    // The save and cancel buttons' tags.
    static constexpr int kSaveTag = 1;
    static constexpr int kCancelTag = 2;
    // The accepted range of a threshold.
    static constexpr int kMinimum = 0;
    static constexpr int kMaximum = 100000;

    explicit SettingPageView(const QRectF &frame, QWidget *parent = nullptr);
    ~SettingPageView() override;

    // Held weakly: a delegate that is a QObject and goes away is forgotten.
    SettingPageViewDelegate *delegate() const;
    void setDelegate(SettingPageViewDelegate *delegate);

    QLineEdit *pageTextField() const { return m_pageTextField; }
    tide::ImageView *panel() const { return m_panel; }
    tide::Button *saveButton() const { return m_save; }
    tide::Button *cancelButton() const { return m_cancel; }

    // Save (tag 1) or cancel (any other tag).
    void clickButton(tide::Button *button);
    // The out-of-range alert's buttons: any index but 0 removes the dialog.
    void alertViewClickedButtonAtIndex(tide::AlertView *alert, int buttonIndex);

private:
    void removeFromSuperview();

    SettingPageViewDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    QPointer<QLineEdit> m_pageTextField;
    QPointer<tide::ImageView> m_panel;
    QPointer<tide::Button> m_save;
    QPointer<tide::Button> m_cancel;
};
