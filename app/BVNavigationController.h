#pragma once
// The navigation stack of every tab and of the login screen. Making the first
// one sets the look of every navigation bar of the program: the blue bar
// picture, the bar colour "#3e9be1", white titles, light status-bar content.
#include "platform/ui/NavigationController.h"

#include <QStringList>

class BVNavigationController : public tide::NavigationController
{
    Q_OBJECT
public:
    explicit BVNavigationController(tide::ViewController *root, QObject *parent = nullptr);

    // The look of the navigation bars; done once, by the first stack made.
    static void initialize();
    // The bars' picture, which initialize() decodes.
    static QStringList pictureNames();
    // Light content (1).
    int preferredStatusBarStyle() const { return 1; }

protected:
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
};
