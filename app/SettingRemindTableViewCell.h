#pragma once
// A settings row with a title and a threshold value on the right.
#include "app/SettingTableCell.h"

#include <QLabel>
#include <QPointer>

class SettingRemindTableViewCell : public SettingTableCell
{
    Q_OBJECT
public:
    explicit SettingRemindTableViewCell(const QString &reuseIdentifier, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *numberLabel() const { return m_numberLabel; }

protected:
    void layoutContent() override;

private:
    QPointer<QLabel> m_titleLabel;
    QPointer<QLabel> m_numberLabel;
};
