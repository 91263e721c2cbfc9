#pragma once
// What the engine plugins give the program (see Plugins.h). The program and
// a plugin share only Qt and these declarations: plain interfaces, with
// functions instead of signals, so that no class of the program's own is
// compiled into a plugin. The screens use them through tide::WebView and
// tide::CodeScanner, never directly.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtPlugin>
#include <functional>

class QWidget;

namespace tide {

// One page view of the web engine.
class WebPage
{
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // How a navigation was started.
    enum class Navigation { Link, Typed, Form, BackForward, Reload, Redirect, Other };

    // A request the page is about to send.
    struct Request
    {
        QUrl url;
        bool isDocument = false;  // a page or frame document, not a part of one
        bool isMainFrame = false; // the page's own document
        QUrl initiator;           // the page that started it; empty (or "null") when none did
    };
    // What becomes of a request: sent with these headers added, or blocked.
    struct RequestAnswer
    {
        bool block = false;
        Headers headers;
    };

    // How a page is made. The defaults are the engine's own.
    struct Options
    {
        // A profile of its own, off the record: nothing kept on disk, no
        // cache or cookies shared with other pages.
        bool privateProfile = false;
        bool transparent = false; // a clear background
        bool contextMenu = true;
        // What a page made from local content (an HTML text) may reach.
        bool localContentReachesFiles = true;
        bool localContentReachesWeb = false;
        // As on the phone: the page follows a finger (a press of the mouse)
        // dragged across it; a drag opens no link and selects no text. No
        // page shows scroll bars, whatever its options.
        bool phoneScrolling = false;
    };

    // The page's owner is told through these; any may be left empty.
    struct Hooks
    {
        // Before every navigation; false refuses it.
        std::function<bool(const QUrl &url, Navigation how, bool isMainFrame)> acceptNavigation;
        // Before every request the page sends.
        std::function<RequestAnswer(const Request &request)> request;
        std::function<void()> loadStarted;
        std::function<void(bool ok)> loadFinished;
        std::function<void(const QString &title)> titleChanged;
        // A page asked to show (true) or leave (false) full screen; granted.
        std::function<void(bool on)> fullScreen;
    };

    virtual ~WebPage() = default;

    // The view, a child of the parent it was made in and deleted with it.
    virtual QWidget *widget() = 0;

    virtual void load(const QUrl &url, const Headers &headers = {}) = 0;
    // Shows an HTML text against a base address.
    virtual void setHtml(const QString &html, const QUrl &baseUrl) = 0;
    virtual void setJavaScriptEnabled(bool enabled) = 0;
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual void reload() = 0;
    // Runs a script in the page; done (when given) gets its result later,
    // from the event loop, unless the page is gone by then.
    virtual void runJavaScript(const QString &script, const std::function<void(const QVariant &)> &done) = 0;
};

class WebEngine
{
public:
    virtual ~WebEngine() = default;
    // A new page view inside the parent.
    virtual WebPage *createPage(QWidget *parent, const WebPage::Hooks &hooks, const WebPage::Options &options) = 0;
};

// The picture of the default camera.
class CameraView
{
public:
    virtual ~CameraView() = default;
    // The picture, a child of the parent it was made in and deleted with it.
    virtual QWidget *widget() = 0;
    // Starts the machine's default camera; false when it has none. Each
    // frame goes to frame() while wanted() says so; wanted() is asked before
    // the frame is made a picture, so that a frame not wanted costs nothing.
    // Both are called on the main thread.
    virtual bool start(const std::function<bool()> &wanted, const std::function<void(const QImage &)> &frame) = 0;
    virtual void stop() = 0;
};

// The scanner plugin's camera. The codes themselves are read by a program of
// their own (CodeScanner), not by the plugin.
class CameraEngine
{
public:
    virtual ~CameraEngine() = default;
    // Whether the machine has a camera; its view is made only then.
    virtual bool hasCamera() = 0;
    // A camera picture inside the parent.
    virtual CameraView *createCameraView(QWidget *parent) = 0;
};

} // namespace tide

#define TIDE_WEB_ENGINE_IID "net.yunze.tide.WebEngine/2"
#define TIDE_CAMERA_ENGINE_IID "net.yunze.tide.CameraEngine/1"
Q_DECLARE_INTERFACE(tide::WebEngine, TIDE_WEB_ENGINE_IID)
Q_DECLARE_INTERFACE(tide::CameraEngine, TIDE_CAMERA_ENGINE_IID)
