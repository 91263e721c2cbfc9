#pragma once
// The package details page, pushed by the usage tab: one expandable row per
// stored package item, valid items first, and a fixed tip under the list.
#include "platform/ViewController.h"

class MealDetailVC : public tide::ViewController
{
    Q_OBJECT
public:
    explicit MealDetailVC(QObject *parent = nullptr);
    ~MealDetailVC() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
};
