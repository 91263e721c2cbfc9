#pragma once
// The panel on which the feedback kind is chosen: a tool bar with "取消" and
// "保存" over a one-column picker wheel of the kinds.
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>

class PickerWheel;
namespace tide {
class Button;
}

class MeUserPickViewDelegate
{
public:
    virtual ~MeUserPickViewDelegate() = default;
    virtual void savePickView(const QString &text, int andWithType) = 0;
    virtual void disPickView() = 0;
};

class MeUserPickView : public QWidget
{
    Q_OBJECT
public:
    MeUserPickView(const QRectF &frame, const QStringList &souceArray, QWidget *parent = nullptr);

    // Not owned; forgotten when the delegate (a QObject) goes away.
    void setDelegate(MeUserPickViewDelegate *delegate);
    MeUserPickViewDelegate *delegate() const;

    QStringList souceArray() const { return m_souceArray; }
    PickerWheel *pickerview() const { return m_pickerview; }
    // The row last turned to, and its text.
    int tags() const { return m_tags; }
    QString strSelect() const { return m_strSelect; }

    // The wheel was turned to a row.
    void didSelectRow(int row);
    // The tool bar's buttons.
    void save();
    void cancel();
    tide::Button *saveButton() const { return m_save; }
    tide::Button *cancelButton() const { return m_cancel; }

private:
    QStringList m_souceArray;
    PickerWheel *m_pickerview = nullptr;
    tide::Button *m_save = nullptr;
    tide::Button *m_cancel = nullptr;
    MeUserPickViewDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    int m_tags = 0;
    QString m_strSelect;
};
