#pragma once
// The data-threshold dialog: a panel over the whole window with a field in
// MB and one in percent, each with its radio button; the selected unit's
// field holds the focus. Prefilled from the key store ("useFlowType",
// "useFlowNow"; 10 MB when unset). Save checks both fields (not both empty,
// each 0 to 100000), hands the selected unit's entry (10 when it is empty)
// and the unit to the delegate and removes the dialog; cancel only removes
// it. The dialog writes nothing itself.
#include "app/SettingFlowViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include <QLineEdit>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class SettingFlowView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSaveTag = 1;
    static constexpr int kCancelTag = 2;
    static constexpr int kMinimum = 0;
    static constexpr int kMaximum = 100000;
    // The units.
    static constexpr int kMB = 1;
    static constexpr int kPercent = 2;

    explicit SettingFlowView(const QRectF &frame, QWidget *parent = nullptr);
    ~SettingFlowView() override;

    // Held weakly: a delegate that is a QObject and goes away is forgotten.
    SettingFlowViewDelegate *delegate() const;
    void setDelegate(SettingFlowViewDelegate *delegate);

    // The selected unit: 1 MB, 2 percent.
    int selectTag() const { return m_selectTag; }
    // Selects a unit: its radio button and field frame, and the focus.
    void setSelectTag(int tag);
    // A radio button tapped: its tag as unit when it differs.
    void clickSelectButton(tide::Button *button);
    // Editing a field selects its unit, without moving the focus.
    void textFieldDidBeginEditing(QLineEdit *field);
    // Save (tag 1) or cancel (any other tag).
    void clickButton(tide::Button *button);

    QLineEdit *flowTextField() const { return m_flowTextField; }
    QLineEdit *flowTextField1() const { return m_flowTextField1; }
    tide::ImageView *bgtextView1() const { return m_bgtextView1; }
    tide::ImageView *bgtextView2() const { return m_bgtextView2; }
    tide::Button *sel1Button() const { return m_sel1Button; }
    tide::Button *sel2Button() const { return m_sel2Button; }
    tide::ImageView *panel() const { return m_panel; }
    tide::Button *saveButton() const { return m_save; }
    tide::Button *cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showUnit(int tag);
    void removeFromSuperview();

    SettingFlowViewDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    int m_selectTag = kMB;
    QPointer<QLineEdit> m_flowTextField;
    QPointer<QLineEdit> m_flowTextField1;
    QPointer<tide::ImageView> m_bgtextView1;
    QPointer<tide::ImageView> m_bgtextView2;
    QPointer<tide::Button> m_sel1Button;
    QPointer<tide::Button> m_sel2Button;
    QPointer<tide::ImageView> m_panel;
    QPointer<tide::Button> m_save;
    QPointer<tide::Button> m_cancel;
};
