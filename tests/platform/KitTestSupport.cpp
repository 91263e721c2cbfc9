#include "KitTestSupport.h"

#include "platform/Animation.h"
#include "platform/View.h"

#include <QCoreApplication>

namespace tide::test {

ManualTime::~ManualTime()
{
    Animation::finishAll();
    Scheduler::instance().setManual(false);
}

void ManualTime::advance(qint64 ms)
{
    for (qint64 done = 0; done < ms; done += 16) {
        Scheduler::instance().advance(qMin<qint64>(16, ms - done));
        QCoreApplication::processEvents();
    }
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
