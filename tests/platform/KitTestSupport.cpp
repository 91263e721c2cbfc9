#include "KitTestSupport.h"
#include "TimeSteps.h"

#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

#include <QCoreApplication>

namespace tide::test {

ManualTime::~ManualTime()
{
    Animation::finishAll();
    Scheduler::instance().setManual(false);
}

void ManualTime::advance(qint64 ms)
{
    advanceTime(ms);
}

std::unique_ptr<QWidget> makeWindow()
{
    auto window = std::make_unique<QWidget>();
    window->setFixedSize(320, 568);
    setBackgroundColor(window.get(), Qt::white);
    window->show();
    setKeyWindow(window.get());
    QCoreApplication::processEvents();
    return window;
}

} // namespace tide::test
