#pragma once
// The root screen of the usage tab. For now it shows its title only.
#include "platform/ViewController.h"

class FlowViewController : public tide::ViewController
{
    Q_OBJECT
public:
    explicit FlowViewController(QObject *parent = nullptr);

protected:
    void viewDidLoad() override;
};
