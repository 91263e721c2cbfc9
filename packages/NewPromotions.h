#pragma once
// A page of its own that shows nothing but logs its page view.
#include "platform/ui/ViewController.h"

class NewPromotions : public tide::ViewController
{
    Q_OBJECT
public:
    explicit NewPromotions(QObject *parent = nullptr);

protected:
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
};
