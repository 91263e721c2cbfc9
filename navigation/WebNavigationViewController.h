#pragma once
// The root screen of the site-navigation tab. For now it shows its title only.
#include "platform/ViewController.h"

class WebNavigationViewController : public tide::ViewController
{
    Q_OBJECT
public:
    explicit WebNavigationViewController(QObject *parent = nullptr);

protected:
    void viewDidLoad() override;
};
