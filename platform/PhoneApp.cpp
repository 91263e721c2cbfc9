/*
 * A single object runs a phone-style program life (not running, inactive, active, background) over
 * one desktop window. Each transition first calls the delegate, if one is set, and then emits the
 * matching signal. An event filter on the attached window turns minimising, hiding and showing
 * into background and foreground, and turns its first paint into the moment queued work runs. A
 * badge number greater than zero shows in the window title, and network activity shows as a busy
 * cursor.
 */
#include "platform/PhoneApp.h"

#include "platform/PhoneAppDelegate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QTimer>
#include <QWidget>

Q_LOGGING_CATEGORY(lcApp, "tide.app", QtInfoMsg)

namespace tide {

// A function-local static, made on the first call; every caller gets the same object.
PhoneApp &PhoneApp::instance()
{
    static PhoneApp app;
    return app;
}

PhoneApp::PhoneApp() = default;

void PhoneApp::attachWindow(QWidget *window)
{
    // Attaching the same window again is a no-op, so its filter is never installed twice.
    if (m_window == window)
        return;
    // The old window gets back its own title and cursor, so the badge and busy cursor stop
    // touching it.
    if (m_window) {
        m_window->removeEventFilter(this);
        m_window->setWindowTitle(m_baseTitle);
        m_window->unsetCursor();
    }
    m_window = window;
    m_baseTitle.clear();
    // A new window has shown nothing yet; what waited for a window that is
    // gone is dropped.
    m_framed = false;
    m_framePending = false;
    if (!window) {
        m_afterFrame.clear();
        return;
    }
    // The title is read before updateWindowTitle, so the badged title is built on what the window
    // already had.
    m_baseTitle = window->windowTitle();
    window->installEventFilter(this);
    updateWindowTitle();
    updateWindowCursor();
}

bool PhoneApp::launch(const QVariantMap &launchOptions)
{
    // Only a program that is not running launches; a second call returns false. The program goes
    // from not running to inactive and then to active.
    if (m_state != State::NotRunning)
        return false;
    qCDebug(lcApp) << "launch options" << launchOptions;
    m_state = State::Inactive;
    // Quitting the Qt application runs terminate. The connection is kept so that terminate and
    // reset can drop it.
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
    // From active, the delegate sees resign first and then background. From background or not
    // running, the state check below stops here.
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
    // beforeActive runs while the program is still inactive, after willEnterForeground and before
    // didBecomeActive.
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
    // From active this gives resign, background, willTerminate and then not running. From
    // background, enterBackground changes nothing.
    enterBackground();
    if (m_delegate)
        m_delegate->applicationWillTerminate(*this);
    emit willTerminate();
    m_state = State::NotRunning;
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
    updateWindowCursor();
    emit networkActivityIndicatorVisibleChanged(visible);
}

int PhoneApp::supportedInterfaceOrientations()
{
    return m_delegate ? m_delegate->applicationSupportedInterfaceOrientationsForWindow(*this, m_window) : 2;
}

void PhoneApp::removeObserver(QObject *observer)
{
    // The check matters: a null receiver would make disconnect drop this object's connections to
    // every receiver.
    if (observer)
        disconnect(this, nullptr, observer, nullptr);
}

void PhoneApp::reset()
{
    // Returns to the state before launch. attachWindow(nullptr) restores the window's title and
    // cursor and drops the work waiting for a frame.
    disconnect(m_quitConnection);
    attachWindow(nullptr);
    m_delegate = nullptr;
    m_state = State::NotRunning;
    m_badge = 0;
    m_networkActivity = false;
    m_statusBarStyle = 0;
}

void PhoneApp::afterFirstFrame(QObject *context, std::function<void()> work)
{
    // Without a window, or after the first frame, the work runs at once, before this call returns.
    if (!m_window || m_framed) {
        work();
        return;
    }
    m_afterFrame.append({context, std::move(work)});
    // Only the first waiter starts the one-second fallback, so frames come even when no paint
    // arrives. The fallback fires only if the same window is still attached. Two calls before a
    // paint still start one timer.
    if (m_afterFrame.size() == 1) {
        QPointer<QWidget> window = m_window;
        QTimer::singleShot(1000, this, [this, window] {
            if (window == m_window)
                framed();
        });
    }
}

void PhoneApp::framed()
{
    m_framed = true;
    // The list is emptied before anything runs. Work that calls afterFirstFrame again then runs at
    // once, because m_framed is already true, and the list being looped over never grows.
    const auto waiting = std::exchange(m_afterFrame, {});
    for (const auto &[context, work] : waiting)
        if (context)
            work();
}

bool PhoneApp::eventFilter(QObject *watched, QEvent *event)
{
    // Returns false for every event, so the window still receives each one.
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::UpdateRequest:
        // The first frame is painted while this event is handled: what waits
        // for it runs once the loop has turned.
        if (!m_framed && !m_framePending) {
            // m_framePending keeps the queued call to one per window; attachWindow clears it.
            m_framePending = true;
            QPointer<QWidget> window = m_window;
            QMetaObject::invokeMethod(
                this,
                [this, window] {
                    if (window == m_window && !m_framed)
                        framed();
                },
                Qt::QueuedConnection);
        }
        break;
    case QEvent::WindowStateChange:
        // Minimising sends the program to the background; a change out of the minimised state
        // while in the background brings it forward.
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
    // A badge of zero or less shows the base title alone.
    m_shownTitle = m_badge > 0 ? QStringLiteral("%1 (%2)").arg(m_baseTitle).arg(m_badge) : m_baseTitle;
    // Setting the title only when it differs avoids a WindowTitleChange for nothing.
    if (m_window->windowTitle() != m_shownTitle)
        m_window->setWindowTitle(m_shownTitle);
}

void PhoneApp::updateWindowCursor()
{
    if (!m_window)
        return;
    if (m_networkActivity)
        m_window->setCursor(Qt::BusyCursor);
    else
        m_window->unsetCursor();
}

} // namespace tide
