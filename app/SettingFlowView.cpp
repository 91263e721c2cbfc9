/*
 * Builds the data-threshold dialog and keeps one selected unit, m_selectTag, in step with the
 * radio buttons, the field frames' highlight and the keyboard focus. Two paths change the unit:
 * setSelectTag, from a radio tap or the prefill, also moves the focus, while a field's focus-in,
 * caught by eventFilter, only updates the unit and its look. Save validates both fields, passes
 * the selected unit's entry to the delegate and then removes the dialog. The delegate is held
 * weakly through a QPointer when it is a QObject.
 */
#include "app/SettingFlowView.h"

#include "app/ThresholdDialogParts.h"
#include "common/NSStringAddition.h"
#include "platform/images/Images.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

#include <QEvent>
#include <QLineEdit>

using namespace thresholddialog;

namespace {

// The setting, as the settings page names it: the dialog's title and its
// fields' name (each described by its unit).
const QString kSetting = QStringLiteral("剩余流量不足提醒");

tide::Button *radioButton(QWidget *parent, const QRectF &frame, int tag)
{
    auto *button = new tide::Button;
    button->setBackgroundImage(tide::imageNamed(QStringLiteral("danxuan.png")), tide::Button::Normal);
    button->setBackgroundImage(tide::imageNamed(QStringLiteral("danxuan2.png")), tide::Button::Selected);
    tide::setTag(button, tag);
    tide::setFrame(button, frame);
    tide::addSubview(parent, button);
    return button;
}

tide::ImageView *fieldFrame(QWidget *parent, const QRectF &frame)
{
    auto *view = new tide::ImageView(tide::imageNamed(QStringLiteral("DDDtankuangLAN2.png")));
    view->setHighlightedImage(tide::imageNamed(QStringLiteral("DDDtankuangLAN.png")));
    tide::setFrame(view, frame);
    tide::setUserInteractionEnabled(view, true);
    tide::addSubview(parent, view);
    return view;
}

} // namespace

SettingFlowView::SettingFlowView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    tide::setBackgroundColor(this, coverColor());

    const QPixmap panelImage = tide::imageNamed(QStringLiteral("tixingBG.png"));
    m_panel = new tide::ImageView(panelImage);
    const qreal panelWidth = frame.width() - 20;
    tide::setFrame(m_panel, QRectF(10, 30, panelWidth, panelImage.deviceIndependentSize().height()));
    tide::setUserInteractionEnabled(m_panel, true);
    tide::addSubview(this, m_panel);

    label(m_panel, QRectF(10, 2, panelWidth - 20, 40), kSetting, 18, Qt::black, Qt::AlignHCenter);

    // MB.
    m_sel1Button = radioButton(m_panel, QRectF(30, 54, 20, 20), kMB);
    // The MB look is set by hand because m_selectTag already starts at kMB, so setSelectTag(kMB)
    // would return early and draw nothing.
    m_sel1Button->setSelected(true);
    const QRectF frame1(60, 46, panelWidth - 110, 40);
    m_bgtextView1 = fieldFrame(m_panel, frame1);
    m_bgtextView1->setHighlighted(true);
    m_flowTextField = numberField(m_bgtextView1, QRectF(0, 0, frame1.width(), 40), kSetting, QStringLiteral("MB"));
    tide::setTag(m_flowTextField, kMB);
    // Focus-in on either field is routed to textFieldDidBeginEditing, so tapping into a field
    // selects its unit.
    m_flowTextField->installEventFilter(this);
    m_flowTextField->setFocus(Qt::OtherFocusReason);
    label(m_panel, QRectF(frame1.x() + frame1.width() + 3, frame1.y(), 30, 40), QStringLiteral("MB"), 18, Qt::black,
          Qt::AlignLeft);
    const QRectF hint1(frame1.x(), frame1.y() + frame1.height(), frame1.width(), 20);
    label(m_panel, hint1, QStringLiteral("填0代表不提醒"), 13, Qt::gray, Qt::AlignLeft);

    // Percent.
    m_sel2Button = radioButton(m_panel, QRectF(30, hint1.y() + hint1.height() + 24, 20, 20), kPercent);
    const QRectF frame2(60, hint1.y() + hint1.height() + 10, panelWidth - 110, 40);
    m_bgtextView2 = fieldFrame(m_panel, frame2);
    m_flowTextField1 = numberField(m_bgtextView2, QRectF(0, 0, frame2.width(), 40), kSetting, QStringLiteral("%"));
    tide::setTag(m_flowTextField1, kPercent);
    m_flowTextField1->installEventFilter(this);
    label(m_panel, QRectF(frame2.x() + frame2.width() + 3, frame2.y(), 20, 40), QStringLiteral("%"), 18, Qt::black,
          Qt::AlignLeft);
    const QRectF hint2(frame2.x(), frame2.y() + frame2.height(), frame2.width(), 20);
    label(m_panel, hint2, QStringLiteral("填0代表不提醒"), 12, Qt::gray, Qt::AlignLeft);

    // Each lambda captures its own button, so clickSelectButton can read that button's tag as the
    // unit.
    for (tide::Button *b : {m_sel1Button.data(), m_sel2Button.data()})
        connect(b, &QAbstractButton::clicked, this, [this, b] { clickSelectButton(b); });

    const qreal buttonsY = hint2.y() + hint2.height() + 6;
    m_save = button(m_panel, 60, buttonsY, QStringLiteral("保存"), kSaveTag);
    m_cancel = button(m_panel, 60 + tide::frame(m_save).width() + 10, buttonsY, QStringLiteral("取消"), kCancelTag);
    for (tide::Button *b : {m_save.data(), m_cancel.data()})
        connect(b, &QAbstractButton::clicked, this, [this, b] { clickButton(b); });

    // The prefill.
    const tide::Text type = BVEncryptionKeyStore::stored(tide::keys::useFlowType);
    // With no stored unit, MB stays selected and the MB field is prefilled with 10.
    if (NSStringAddition::isEmpty(type)) {
        m_flowTextField->setText(QStringLiteral("10"));
    } else {
        // A stored unit other than 1 or 2 leaves both fields empty and MB selected.
        const int unit = tide::intValue(*type);
        const QString threshold = BVEncryptionKeyStore::stored(tide::keys::useFlowNow).value_or(QString());
        if (unit == kMB) {
            m_flowTextField->setText(threshold);
        } else if (unit == kPercent) {
            // The unit is switched before the text goes in, which moves the focus from the MB
            // field to the percent field.
            setSelectTag(kPercent);
            m_flowTextField1->setText(threshold);
        }
    }
}

SettingFlowView::~SettingFlowView() = default;

SettingFlowViewDelegate *SettingFlowView::delegate() const
{
    // A QObject delegate that has been destroyed has a null QPointer, so it reads as no delegate.
    // A delegate that is not a QObject is returned as a plain pointer.
    if (m_delegateIsObject && !m_delegateObject)
        return nullptr;
    return m_delegate;
}

void SettingFlowView::setDelegate(SettingFlowViewDelegate *delegate)
{
    m_delegate = delegate;
    // A null delegate casts to null, so m_delegateIsObject is false and delegate() returns null.
    m_delegateObject = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

// Any tag other than kMB shows the percent look.
void SettingFlowView::showUnit(int tag)
{
    const bool mb = tag == kMB;
    m_sel1Button->setSelected(mb);
    m_sel2Button->setSelected(!mb);
    m_bgtextView1->setHighlighted(mb);
    m_bgtextView2->setHighlighted(!mb);
}

void SettingFlowView::setSelectTag(int tag)
{
    // Reselecting the current unit does nothing, so the focus does not move.
    if (tag == m_selectTag)
        return;
    m_selectTag = tag;
    showUnit(tag);
    // Any tag other than kMB takes the percent field as the one receiving focus.
    QLineEdit *leaving = tag == kMB ? m_flowTextField1 : m_flowTextField;
    QLineEdit *taking = tag == kMB ? m_flowTextField : m_flowTextField1;
    leaving->clearFocus();
    taking->setFocus(Qt::OtherFocusReason);
}

void SettingFlowView::clickSelectButton(tide::Button *button)
{
    if (button && tide::tag(button) != m_selectTag)
        setSelectTag(tide::tag(button));
}

void SettingFlowView::textFieldDidBeginEditing(QLineEdit *field)
{
    // Unlike setSelectTag, this leaves the focus alone, because the field already has it.
    if (!field || tide::tag(field) == m_selectTag)
        return;
    m_selectTag = tide::tag(field);
    showUnit(m_selectTag);
}

bool SettingFlowView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && (watched == m_flowTextField || watched == m_flowTextField1))
        textFieldDidBeginEditing(static_cast<QLineEdit *>(watched));
    return QWidget::eventFilter(watched, event);
}

// A null button or any tag other than kSaveTag closes the dialog without calling the delegate.
void SettingFlowView::clickButton(tide::Button *button)
{
    if (!button || tide::tag(button) != kSaveTag) {
        removeFromSuperview();
        return;
    }
    const QString mb = m_flowTextField->text();
    const QString percent = m_flowTextField1->text();
    // The alert shows only when both fields are empty; one filled field is enough to go on.
    if (NSStringAddition::isEmpty(percent) && NSStringAddition::isEmpty(mb)) {
        showAlert(QStringLiteral("亲，您还没有设置流量提醒阀值喔！"));
        return;
    }
    auto outOfRange = [](const QString &text) {
        const int value = tide::intValue(text);
        return value < kMinimum || value > kMaximum;
    };
    // Both fields are range-checked, even the unselected one. For example, MB "10" with percent
    // "200000" is rejected although MB is selected.
    if (outOfRange(mb) || outOfRange(percent)) {
        showAlert(QStringLiteral("亲，请您设置合理的流量提醒阀值喔！"));
        return;
    }
    const QString chosen = m_selectTag == kMB ? mb : percent;
    // The selected field can be empty while the other is filled, for example percent selected with
    // only MB typed; then "10" is sent in the selected unit.
    const QString value = NSStringAddition::isEmpty(chosen) ? QStringLiteral("10") : chosen;
    if (SettingFlowViewDelegate *receiver = delegate())
        receiver->settingFlowSave(value, m_selectTag);
    // The dialog closes even when no delegate is set.
    removeFromSuperview();
}

// The view is hidden and detached at once, but its deletion waits for the event loop, because this
// runs inside a child button's clicked handler.
void SettingFlowView::removeFromSuperview()
{
    hide();
    setParent(nullptr);
    deleteLater();
}
