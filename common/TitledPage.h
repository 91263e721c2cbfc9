#pragma once
// The top of a pushed page: its title in the navigation bar and its light
// grey background, the screen less the status and navigation bars.
#include <QString>

class QWidget;

namespace tide {
class ViewController;

// Sets the title view and adds the background to the page's view; the
// page lays its content out on the background it gets back.
QWidget *addTitledBackground(ViewController *page, const QString &title);

} // namespace tide
