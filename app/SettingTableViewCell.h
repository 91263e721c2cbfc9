/*
 * Declares a cell whose constructor fills the content view. The controller uses the two accessors
 * to set the row's text and switch state, and layoutContent overrides the base cell's layout hook.
 */
#pragma once
// A settings row with a title and an on/off switch.
#include "app/SettingTableCell.h"
#include "platform/ui/Switch.h"

#include <QLabel>
#include <QPointer>

class SettingTableViewCell : public SettingTableCell
{
    Q_OBJECT
public:
    explicit SettingTableViewCell(const QString &reuseIdentifier, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_titleLabel; }
    tide::Switch *smallSwitch() const { return m_smallSwitch; }

protected:
    void layoutContent() override;

private:
    // A QPointer starts out null and becomes null again if its widget is deleted, and
    // layoutContent checks for that.
    QPointer<QLabel> m_titleLabel;
    QPointer<tide::Switch> m_smallSwitch;
};
