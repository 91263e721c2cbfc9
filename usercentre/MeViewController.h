#pragma once
// The root screen of the user-centre tab. For now it shows its title only.
#include "platform/ViewController.h"

class MeViewController : public tide::ViewController
{
    Q_OBJECT
public:
    explicit MeViewController(QObject *parent = nullptr);

protected:
    void viewDidLoad() override;
};
