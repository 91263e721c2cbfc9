#pragma once
// The user centre in the running program: the shell started with a
// remembered, fresh login against the simulated portal, then the fourth tab.
#include "ShellTestSupport.h"

#include "platform/ui/NavigationController.h"

class MeViewController;

namespace metest {

class MeTest : public shelltest::ShellTest
{
protected:
    void SetUp() override;

    // Starts the program and opens the user-centre tab.
    MeViewController *openTab();
    tide::NavigationController *meNav() const;
    tide::ViewController *topPage() const;
    // Taps a row of the tab's list. The sign-in row comes with the portal's
    // replies and moves the rows below it, so the tap waits for it first and
    // lands on the row meant rather than on whatever slid under the finger.
    void tapRow(MeViewController *me, int section, int row);

    // Portal requests of a method since the test began.
    int countRequests(const QString &method) const;
    // Lets every request sent so far be answered.
    void settleRequests();
    // Changes the subscriber's state at the portal.
    void patchSubscriber(const QJsonObject &patch);
    // Saves the window under build/screenshots/usercentre-a/.
    void saveScreenshot(const QString &name);
};

} // namespace metest
