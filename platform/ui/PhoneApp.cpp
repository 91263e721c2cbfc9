#include "platform/ui/PhoneApp.h"

#include "platform/LogCategories.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/NetworkActivityView.h"
#include "platform/ui/PhoneAppDelegate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QWidget>
#include <QWindow>

namespace tide {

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
    case QEvent::ChildAdded:
        // The indicator stays in front of what the window is given later (a
        // new root view, an alert).
        if (m_activityView && static_cast<QChildEvent *>(event)->child() != m_activityView)
            m_activityView->raise();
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
        if (!m_activityView)
            m_activityView = new NetworkActivityView(m_window);
        m_activityView->raise();
        m_activityView->show();
    } else {
        m_window->unsetCursor();
        delete m_activityView.data();
    }
}

} // namespace tide
