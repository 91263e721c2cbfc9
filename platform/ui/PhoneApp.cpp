#include "platform/ui/PhoneApp.h"

#include "platform/LogCategories.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/NetworkActivityView.h"
#include "platform/ui/PhoneAppDelegate.h"
#include "platform/ui/WindowLevel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QWidget>
#include <QWindow>

namespace tide {

namespace {
// Hands the application object's quit event to the function, which says
// whether it keeps it from going on.
class QuitFilter : public QObject
{
public:
    QuitFilter(std::function<bool()> keep, QObject *parent)
        : QObject(parent)
        , m_keep(std::move(keep))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return event->type() == QEvent::Quit && watched == QCoreApplication::instance() && m_keep();
    }

private:
    std::function<bool()> m_keep;
};
} // namespace

PhoneApp &PhoneApp::instance()
{
    static PhoneApp app;
    return app;
}

PhoneApp::PhoneApp() = default;

void PhoneApp::attachWindow(QWidget *window)
{
    if (m_window == window)
        return;
    if (m_window) {
        m_window->removeEventFilter(this);
        m_window->setWindowTitle(m_baseTitle);
        m_window->unsetCursor();
    }
    delete m_activityView.data();
    if (m_surface)
        m_surface->removeEventFilter(this);
    m_surface = nullptr;
    m_window = window;
    m_baseTitle.clear();
    // A new window has shown nothing yet; what waited for a window that is
    // gone is dropped.
    m_framed = false;
    m_framePending = false;
    Scheduler::instance().cancel(m_frameFallback);
    m_frameFallback = 0;
    if (!window) {
        m_afterFrame.clear();
        return;
    }
    m_baseTitle = window->windowTitle();
    window->installEventFilter(this);
    watchSurface();
    updateWindowTitle();
    updateActivityShown();
}

bool PhoneApp::launch(const QVariantMap &launchOptions)
{
    if (m_state != State::NotRunning)
        return false;
    qCDebug(lcApp) << "launch options" << launchOptions;
    m_state = State::Inactive;
    m_terminated = false;
    if (auto *app = QCoreApplication::instance())
        m_quitConnection = connect(app, &QCoreApplication::aboutToQuit, this, &PhoneApp::terminate);
    if (m_delegate)
        m_delegate->applicationDidFinishLaunchingWithOptions(*this, launchOptions);
    emit didFinishLaunching(launchOptions);
    // The delegate may have ended the program from its start-up.
    if (m_state == State::Inactive)
        becomeActive();
    return true;
}

void PhoneApp::becomeActive()
{
    if (m_state != State::Inactive)
        return;
    m_state = State::Active;
    if (m_delegate)
        m_delegate->applicationDidBecomeActive(*this);
    emit didBecomeActive();
}

void PhoneApp::resignActive()
{
    if (m_state != State::Active)
        return;
    m_state = State::Inactive;
    if (m_delegate)
        m_delegate->applicationWillResignActive(*this);
    emit willResignActive();
}

void PhoneApp::enterBackground()
{
    resignActive();
    if (m_state != State::Inactive)
        return;
    m_state = State::Background;
    if (m_delegate)
        m_delegate->applicationDidEnterBackground(*this);
    emit didEnterBackground();
}

void PhoneApp::enterForeground()
{
    enterForeground({});
}

void PhoneApp::enterForeground(const std::function<void()> &beforeActive)
{
    if (m_state != State::Background)
        return;
    m_state = State::Inactive;
    if (m_delegate)
        m_delegate->applicationWillEnterForeground(*this);
    emit willEnterForeground();
    if (beforeActive)
        beforeActive();
    becomeActive();
}

void PhoneApp::bringWindowToFront()
{
    if (!m_window)
        return;
    if (m_window->isMinimized())
        m_window->showNormal();
    else if (!m_window->isVisible())
        m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void PhoneApp::terminate()
{
    if (m_state == State::NotRunning)
        return;
    qCInfo(lcApp) << "terminating";
    enterBackground();
    if (m_delegate)
        m_delegate->applicationWillTerminate(*this);
    emit willTerminate();
    m_state = State::NotRunning;
    m_terminated = true;
    disconnect(m_quitConnection);
    Scheduler::instance().cancel(m_quitDeadline);
    m_quitDeadline = 0;
}

void PhoneApp::holdQuit(QWidget *page)
{
    m_quitHolders.removeAll(nullptr);
    if (!page || m_quitHolders.contains(page))
        return;
    if (m_quitHolders.isEmpty() && QCoreApplication::instance()) {
        // Only while a page holds it does the quit event pass here: every
        // event of the program passes an application's event filter.
        if (!m_quitFilter)
            m_quitFilter = new QuitFilter([this] { return keepQuit(); }, this);
        QCoreApplication::instance()->installEventFilter(m_quitFilter);
    }
    m_quitHolders << page;
    connect(page, &QObject::destroyed, this, [this, page] { letQuitGo(page); });
}

void PhoneApp::letQuitGo(QWidget *page)
{
    // A page that goes is already a null pointer in the list.
    const qsizetype before = m_quitHolders.size();
    m_quitHolders.removeAll(page);
    m_quitHolders.removeAll(nullptr);
    if (page)
        disconnect(page, &QObject::destroyed, this, nullptr);
    if (m_quitHolders.size() == before || !m_quitHolders.isEmpty())
        return;
    unwatchQuit();
    if (m_quitDeadline) {
        Scheduler::instance().cancel(m_quitDeadline);
        m_quitDeadline = 0;
        qCInfo(lcApp) << "the quit goes ahead";
        askQuitAgain();
    }
}

bool PhoneApp::keepQuit()
{
    m_quitHolders.removeAll(nullptr);
    if (m_quitHolders.isEmpty())
        return false;
    if (m_quitDeadline)
        return true;
    Scheduler &scheduler = Scheduler::instance();
    if (m_quitAskedAt < 0)
        m_quitAskedAt = scheduler.now();
    qCInfo(lcApp) << "the quit waits for" << m_quitHolders.size() << "page(s) to finish";
    const qint64 left = qMax<qint64>(0, m_quitAskedAt + kQuitBoundMs - scheduler.now());
    m_quitDeadline = scheduler.after(left, this, [this] {
        m_quitDeadline = 0;
        quitOverdue();
    });
    return true;
}

void PhoneApp::quitOverdue()
{
    qCWarning(lcApp) << "the quit goes ahead without waiting longer for" << m_quitHolders.size() << "page(s) to finish";
    const QList<QPointer<QWidget>> pages = std::exchange(m_quitHolders, {});
    unwatchQuit();
    for (const QPointer<QWidget> &page : pages) {
        if (!page)
            continue;
        disconnect(page, &QObject::destroyed, this, nullptr);
        page->hide();
    }
    askQuitAgain();
}

void PhoneApp::unwatchQuit()
{
    if (QCoreApplication::instance() && m_quitFilter)
        QCoreApplication::instance()->removeEventFilter(m_quitFilter);
}

void PhoneApp::askQuitAgain()
{
    // From the event loop: a page that let go first ends what it was doing
    // (its report, its close).
    QMetaObject::invokeMethod(
        this, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

qint64 PhoneApp::quitWaitedMs() const
{
    return m_quitAskedAt < 0 ? 0 : Scheduler::instance().now() - m_quitAskedAt;
}

bool PhoneApp::openURL(const QUrl &url, const QString &sourceApplication, const QVariant &annotation)
{
    qCInfo(lcApp) << "opened by" << sourceApplication;
    qCDebug(lcApp) << "opened with" << url.toString();
    if (!m_delegate)
        return false;
    return m_delegate->applicationOpenURL(*this, url, sourceApplication, annotation);
}

void PhoneApp::setApplicationIconBadgeNumber(int number)
{
    if (m_badge == number)
        return;
    m_badge = number;
    updateWindowTitle();
    emit iconBadgeNumberChanged(number);
}

void PhoneApp::setNetworkActivityIndicatorVisible(bool visible)
{
    if (m_networkActivity == visible)
        return;
    m_networkActivity = visible;
    updateActivityShown();
    emit networkActivityIndicatorVisibleChanged(visible);
}

int PhoneApp::supportedInterfaceOrientations()
{
    return m_delegate ? m_delegate->applicationSupportedInterfaceOrientationsForWindow(*this, m_window) : 2;
}

void PhoneApp::removeObserver(QObject *observer)
{
    if (observer)
        disconnect(this, nullptr, observer, nullptr);
}

void PhoneApp::reset()
{
    disconnect(m_quitConnection);
    for (const QPointer<QWidget> &page : std::exchange(m_quitHolders, {})) {
        if (page)
            disconnect(page, &QObject::destroyed, this, nullptr);
    }
    unwatchQuit();
    Scheduler::instance().cancel(m_quitDeadline);
    m_quitDeadline = 0;
    m_quitAskedAt = -1;
    attachWindow(nullptr);
    m_delegate = nullptr;
    m_state = State::NotRunning;
    m_terminated = false;
    m_badge = 0;
    m_networkActivity = false;
    m_statusBarStyle = 0;
}

void PhoneApp::afterFirstFrame(QObject *context, std::function<void()> work)
{
    if (!m_window || m_framed) {
        work();
        return;
    }
    m_afterFrame.append({context, std::move(work)});
    if (m_afterFrame.size() == 1 && !m_frameFallback) {
        QPointer<QWidget> window = m_window;
        m_frameFallback = Scheduler::instance().after(1000, this, [this, window] {
            m_frameFallback = 0;
            if (window == m_window && !m_framed)
                framed();
        });
    }
}

void PhoneApp::watchSurface()
{
    // The window system's window exists once the widget is shown (or given
    // a native handle); until then the widget's own events tell when.
    QWindow *surface = m_window ? m_window->windowHandle() : nullptr;
    if (surface == m_surface)
        return;
    if (m_surface)
        m_surface->removeEventFilter(this);
    m_surface = surface;
    if (surface)
        surface->installEventFilter(this);
}

void PhoneApp::framed()
{
    m_framed = true;
    Scheduler::instance().cancel(m_frameFallback);
    m_frameFallback = 0;
    qCDebug(lcApp) << "the first frame is on the screen";
    emit firstFrameOnScreen();
    if (m_terminated) {
        // The program ended on the news (--quit-after 0): nothing more starts.
        m_afterFrame.clear();
        return;
    }
    const auto waiting = std::exchange(m_afterFrame, {});
    for (const auto &[context, work] : waiting)
        if (context)
            work();
}

bool PhoneApp::eventFilter(QObject *watched, QEvent *event)
{
    if (m_surface && watched == m_surface) {
        // The widgets paint their first frame and hand it to the window
        // system while the first exposure is handled, after this filter:
        // what waits for the frame runs once the loop has turned.
        if (event->type() == QEvent::Expose && !m_framed && !m_framePending) {
            m_framePending = true;
            QPointer<QWidget> window = m_window;
            QMetaObject::invokeMethod(
                this,
                [this, window] {
                    m_framePending = false;
                    if (window != m_window || m_framed)
                        return;
                    if (m_surface && m_surface->isExposed())
                        framed();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::WinIdChange:
        watchSurface();
        break;
    case QEvent::WindowStateChange:
        if (m_window->isMinimized())
            enterBackground();
        else if (m_state == State::Background)
            enterForeground();
        break;
    case QEvent::Hide:
        // The window system took the window off the screen (another desktop,
        // a minimise it reports only this way): the program is in the back.
        if (event->spontaneous())
            enterBackground();
        break;
    case QEvent::Show:
        // Shown, the widget has its window system's window.
        watchSurface();
        if (event->spontaneous() && !m_window->isMinimized() && m_state == State::Background)
            enterForeground();
        break;
    case QEvent::WindowTitleChange:
        // Someone else retitled the window: that is the new base title.
        if (m_window->windowTitle() != m_shownTitle) {
            m_baseTitle = m_window->windowTitle();
            updateWindowTitle();
        }
        break;
    default:
        // WindowActivate / WindowDeactivate / focus changes: not events of
        // the program.
        break;
    }
    return false;
}

void PhoneApp::updateWindowTitle()
{
    if (!m_window)
        return;
    m_shownTitle = m_badge > 0 ? QStringLiteral("%1 (%2)").arg(m_baseTitle).arg(m_badge) : m_baseTitle;
    if (m_window->windowTitle() != m_shownTitle)
        m_window->setWindowTitle(m_shownTitle);
}

void PhoneApp::updateActivityShown()
{
    if (!m_window)
        return;
    if (m_networkActivity) {
        m_window->setCursor(Qt::BusyCursor);
        // At the status bar's level, the indicator stays in front of what
        // the window shows later (a new root view, a presented page), under
        // an alert.
        if (!m_activityView) {
            m_activityView = new NetworkActivityView(m_window);
            setWindowLevel(m_activityView, WindowLevel::StatusBar);
        }
        m_activityView->show();
    } else {
        m_window->unsetCursor();
        delete m_activityView.data();
    }
}

} // namespace tide
