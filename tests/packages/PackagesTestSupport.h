#pragma once
// The packages tab in the running shell: the subscriber logged in against
// the simulated portal, the shell shown, the packages tab selected and its
// first downloads answered.
#include "ShellTestSupport.h"

#include "packages/ManageViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"

#include <QJsonArray>
#include <QJsonObject>
#include <functional>

namespace packagestest {

using shelltest::waitFor;

class PackagesTest : public shelltest::ShellTest
{
protected:
    void SetUp() override;

    // Logs in, starts the program and opens the packages tab; what is given
    // runs just before the tab's button is tapped.
    void openPackagesTab(const std::function<void()> &beforeOpening = {});
    tide::NavigationController *packagesStack() const;
    ManageViewController *tab() const;
    tide::ViewController *topPage() const;

    // The portal requests of one method since the test began, and the
    // decrypted payload of one.
    QList<QJsonObject> requestsOf(const QString &method) const;
    static QJsonObject payloadOf(const QJsonObject &request);

    // The counted events of that name, and their attribute "jiemian".
    static int countEvents(const QString &name, const QString &jiemian = QString());
    // The alert on screen (nullptr when none), after the queue has turned.
    static tide::AlertView *alert();
    // Presses a button of the alert on screen.
    static void press(int index);
    // Lets the event loop and the manual clock run until the condition holds
    // (the clock no faster than real time while a request is under way).
    bool runUntil(const std::function<bool()> &condition, int ms = tide::test::kWaitMs);
    // Ends every running push and pop.
    void settleTransitions();
    // Saves the window's picture under build/screenshots/packages/.
    void screenshot(const QString &name);
};

} // namespace packagestest
