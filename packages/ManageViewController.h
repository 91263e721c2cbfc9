#pragma once
// The root screen of the packages tab. For now it shows its title only.
#include "platform/ViewController.h"

class ManageViewController : public tide::ViewController
{
    Q_OBJECT
public:
    explicit ManageViewController(QObject *parent = nullptr);

protected:
    void viewDidLoad() override;
};
