/*
 * Builds the balance-threshold dialog: a panel with one yuan field, prefilled from the key store,
 * plus save and cancel buttons. Save checks the entry, passes the text to the delegate and removes
 * the dialog. An out-of-range entry raises an alert whose button choice decides whether the dialog
 * stays open for correction. The delegate is held weakly through a QPointer when it is a QObject.
 */
#include "app/SettingPageView.h"

#include "app/ThresholdDialogParts.h"
#include "common/NSStringAddition.h"
#include "platform/images/Images.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

#include <QLineEdit>

using namespace thresholddialog;

namespace {
// The setting, as the settings page names it: the dialog's title and its
// field's name.
const QString kSetting = QStringLiteral("余额不足提醒充值");
} // namespace

SettingPageView::SettingPageView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    tide::setBackgroundColor(this, coverColor());

    const QPixmap panelImage = tide::imageNamed(QStringLiteral("DDDtixingBG.png"));
    m_panel = new tide::ImageView(panelImage);
    const qreal panelWidth = frame.width() - 20;
    tide::setFrame(m_panel, QRectF(10, 100, panelWidth, panelImage.deviceIndependentSize().height()));
    tide::setUserInteractionEnabled(m_panel, true);
    tide::addSubview(this, m_panel);

    label(m_panel, QRectF(10, 2, panelWidth - 20, 40), kSetting, 18, Qt::black, Qt::AlignHCenter);

    const QRectF boxFrame(30, 46, panelWidth - 80, 40);
    auto *box = new tide::ImageView(tide::imageNamed(QStringLiteral("DDDtankuangLAN.png")));
    tide::setFrame(box, boxFrame);
    tide::setUserInteractionEnabled(box, true);
    tide::addSubview(m_panel, box);

    m_pageTextField = numberField(box, QRectF(0, 0, boxFrame.width(), 40), kSetting, QStringLiteral("元"));
    const tide::Text threshold = BVEncryptionKeyStore::stored(tide::keys::usePageNow);
    // An absent or empty stored threshold prefills 10.
    m_pageTextField->setText(NSStringAddition::isEmpty(threshold) ? QStringLiteral("10") : *threshold);

    label(m_panel, QRectF(boxFrame.x() + boxFrame.width() + 3, boxFrame.y(), 20, 40), QStringLiteral("元"), 18,
          Qt::black, Qt::AlignLeft);

    const qreal buttonsY = boxFrame.y() + boxFrame.height() + 10;
    m_save = button(m_panel, 30, buttonsY, QStringLiteral("保存"), kSaveTag);
    m_cancel = button(m_panel, 30 + tide::frame(m_save).width() + 10, buttonsY, QStringLiteral("取消"), kCancelTag);
    for (tide::Button *b : {m_save.data(), m_cancel.data()})
        connect(b, &QAbstractButton::clicked, this, [this, b] { clickButton(b); });

    m_pageTextField->setFocus(Qt::OtherFocusReason);
}

SettingPageView::~SettingPageView() = default;

// A destroyed QObject delegate reads as null; a delegate that is not a QObject is returned as a
// plain pointer.
SettingPageViewDelegate *SettingPageView::delegate() const
{
    if (m_delegateIsObject && !m_delegateObject)
        return nullptr;
    return m_delegate;
}

void SettingPageView::setDelegate(SettingPageViewDelegate *delegate)
{
    m_delegate = delegate;
    m_delegateObject = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

void SettingPageView::clickButton(tide::Button *button)
{
    // A null button or any tag other than kSaveTag only closes the dialog.
    if (!button || tide::tag(button) != kSaveTag) {
        removeFromSuperview();
        return;
    }
    const QString text = m_pageTextField->text();
    // An empty entry raises an alert and leaves the dialog open for another try.
    if (NSStringAddition::isEmpty(text)) {
        showAlert(QStringLiteral("亲，您还没有设置余额提醒阀值喔！"));
        return;
    }
    const int value = tide::intValue(text);
    if (value < kMinimum || value > kMaximum) {
        tide::AlertView *alert = showAlert(QStringLiteral("亲，请您设置合理的余额提醒阀值！"));
        // The alert can outlive the dialog, so the handler checks through a QPointer and does
        // nothing once the dialog is gone.
        QPointer<SettingPageView> self(this);
        alert->setClickedHandler([self](tide::AlertView *shown, int index) {
            if (self)
                self->alertViewClickedButtonAtIndex(shown, index);
        });
        return;
    }
    // The delegate receives the text as typed, not the parsed value.
    if (SettingPageViewDelegate *receiver = delegate())
        receiver->pageSaveWithPages(text);
    removeFromSuperview();
}

void SettingPageView::alertViewClickedButtonAtIndex(tide::AlertView *, int buttonIndex)
{
    // Index 0 keeps the dialog open for correction; any other index closes it.
    if (buttonIndex != 0)
        removeFromSuperview();
}

// Deletion is deferred because this runs from a child button's clicked handler.
void SettingPageView::removeFromSuperview()
{
    hide();
    setParent(nullptr);
    deleteLater();
}
