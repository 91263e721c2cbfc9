#pragma once
// The usage report page, pushed by the usage tab: the daily report (a
// scrolling line graph of the stored day rows) and the monthly report (bars of
// the past billing months and the running month), switched by a two-segment
// strip under the navigation bar.
#include "platform/ViewController.h"

class DetailsFlowViewController : public tide::ViewController
{
    Q_OBJECT
public:
    explicit DetailsFlowViewController(QObject *parent = nullptr);
    ~DetailsFlowViewController() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
};
