#pragma once
// The settings screen: switches for the real-time data reminders and the
// automatic login, and the two reminder thresholds (balance in yuan, data in
// MB or percent). Made anew for every visit and pushed, animated, onto the
// opener's navigation stack. Every choice goes straight into the key store
// or the keychain.
#include "platform/ViewController.h"

class SettingTableViewController : public tide::ViewController
{
    Q_OBJECT
public:
    explicit SettingTableViewController(QObject *parent = nullptr);
    ~SettingTableViewController() override;

protected:
    void viewDidLoad() override;
};
