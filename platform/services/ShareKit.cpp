/*
 * Keeps the sharing kit's registration in memory, recognises return URLs by schemes derived from
 * it, and runs the share sheet and the share itself. Each registration setter stores its values
 * and appends its own name to m_registration.calls. presentSnsIconSheetView keeps the requested
 * platforms whose programs are installed, in platformOrder's order; it replaces any sheet already
 * showing and tracks the new one through a guarded pointer. shareTo writes the picture, if there
 * is one, and then one JSON line to the outbox through the disk writer, reporting the result on
 * the main thread.
 */
#include "platform/services/ShareKit.h"

#include "platform/LogCategories.h"
#include "platform/Settings.h"
#include "platform/disk/DiskWriter.h"
#include "platform/disk/FileUtil.h"
#include "platform/disk/JsonLines.h"
#include "platform/disk/Sandbox.h"
#include "platform/services/ShareSheet.h"
#include "platform/services/SystemBrowser.h"
#include "platform/threads/Clock.h"
#include "platform/threads/MainThread.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/WindowInFront.h"

#include <QBuffer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QWidget>

namespace tide {

namespace {
// Which installed program serves a platform name.
QString programOf(const QString &platform)
{
    // Gives the program name SystemBrowser::isInstalled is asked about; every name starting with
    // "wx" maps to one program. Unknown names give an empty string.
    if (platform == QLatin1String("sina"))
        return QStringLiteral("sinaweibo");
    if (platform.startsWith(QLatin1String("wx")))
        return QStringLiteral("weixin");
    if (platform == QLatin1String("qq") || platform == QLatin1String("qzone"))
        return QStringLiteral("qq");
    return {};
}
} // namespace

ShareKit &ShareKit::instance()
{
    static ShareKit kit;
    return kit;
}

// The sheet lists usable platforms in this order, whatever order the caller named them in.
QStringList ShareKit::platformOrder()
{
    return {QStringLiteral("sina"),       QStringLiteral("wxsession"), QStringLiteral("wxtimeline"),
            QStringLiteral("wxfavorite"), QStringLiteral("qq"),        QStringLiteral("qzone")};
}

QString ShareKit::platformTitle(const QString &name)
{
    static const QHash<QString, QString> titles{
        {QStringLiteral("sina"), QStringLiteral("新浪微博")},
        {QStringLiteral("wxsession"), QStringLiteral("微信好友")},
        {QStringLiteral("wxtimeline"), QStringLiteral("微信朋友圈")},
        {QStringLiteral("wxfavorite"), QStringLiteral("微信收藏")},
        {QStringLiteral("qq"), QStringLiteral("QQ")},
        {QStringLiteral("qzone"), QStringLiteral("QQ空间")},
    };
    // An unknown name is its own title.
    return titles.value(name, name);
}

void ShareKit::setAppKey(const QString &appKey)
{
    m_registration.appKey = appKey;
    // Every call appends its name, so a setter called twice appears twice in calls.
    m_registration.calls << QStringLiteral("setAppKey");
}

void ShareKit::setSinaSSOWithRedirectURL(const QString &redirectURL)
{
    m_registration.sinaRedirectURL = redirectURL;
    m_registration.calls << QStringLiteral("setSinaSSOWithRedirectURL");
}

void ShareKit::setWXAppId(const QString &appId, const QString &url)
{
    m_registration.wxAppId = appId;
    m_registration.wxURL = url;
    m_registration.calls << QStringLiteral("setWXAppId");
}

void ShareKit::setQQWithAppId(const QString &appId, const QString &appKey, const QString &url)
{
    m_registration.qqAppId = appId;
    m_registration.qqAppKey = appKey;
    m_registration.qqURL = url;
    m_registration.calls << QStringLiteral("setQQWithAppId");
}

void ShareKit::setSupportWebView(bool support)
{
    m_registration.supportWebView = support;
    m_registration.calls << QStringLiteral("setSupportWebView");
}

void ShareKit::setSupportQzoneSSO(bool support)
{
    m_registration.supportQzoneSSO = support;
    m_registration.calls << QStringLiteral("setSupportQzoneSSO");
}

// The same redirect address serves all three platform registrations.
void ShareKit::registerFromSettings(const QString &redirectURL)
{
    const Settings &s = Settings::instance();
    setAppKey(s.value(QStringLiteral("kits/appKey")));
    setSinaSSOWithRedirectURL(redirectURL);
    setWXAppId(s.value(QStringLiteral("kits/wechatAppId")), redirectURL);
    setQQWithAppId(s.value(QStringLiteral("kits/qqAppId")), s.value(QStringLiteral("kits/qqAppKey")), redirectURL);
    setSupportWebView(true);
    setSupportQzoneSSO(true);
}

bool ShareKit::handleOpenURL(const QUrl &url, QObject * /*wxApiDelegate*/)
{
    // The scheme is compared lower-cased against candidates built from the registration. A
    // registration field left empty adds no candidate.
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty())
        return false;
    QStringList ours;
    const Registration &r = m_registration;
    if (!r.wxAppId.isEmpty())
        ours << r.wxAppId.toLower();
    if (!r.qqAppId.isEmpty()) {
        ours << QStringLiteral("tencent") + r.qqAppId.toLower();
        bool ok = false;
        // A numeric QQ id also gives "qq" plus the id in hex, padded to eight digits: id "255"
        // gives "qq000000ff".
        const qulonglong id = r.qqAppId.toULongLong(&ok);
        if (ok)
            ours << QStringLiteral("qq%1").arg(id, 8, 16, QLatin1Char('0'));
    }
    // The app key gives two schemes, both lower-cased.
    if (!r.appKey.isEmpty())
        ours << QStringLiteral("wb") + r.appKey.toLower() << QStringLiteral("sinaweibosso.") + r.appKey.toLower();
    if (!ours.contains(scheme))
        return false;
    qCInfo(lcShare) << "took back an address of" << scheme;
    qCDebug(lcShare) << "took back" << url.toString();
    // Taken URLs are kept in the order they arrived, for handledURLs.
    m_handled << url;
    return true;
}

void ShareKit::applicationDidBecomeActive()
{
    // Only counted; nothing else happens.
    ++m_becameActive;
}

bool ShareKit::isQQInstalled()
{
    return SystemBrowser::isInstalled(QStringLiteral("qq"));
}

ShareSheet *ShareKit::presentSnsIconSheetView(QWidget *controller, const QString &appKey, const QString &shareText,
                                              const QPixmap &shareImage, const QStringList &shareToSnsNames,
                                              ShareKitDelegate *delegate)
{
    QStringList usable;
    // Platforms not named by the caller, or whose program is not installed, are left out.
    for (const QString &name : platformOrder()) {
        if (shareToSnsNames.contains(name) && SystemBrowser::isInstalled(programOf(name)))
            usable << name;
    }
    if (usable.isEmpty()) {
        qCInfo(lcShare) << "no usable platform among" << shareToSnsNames;
        return nullptr;
    }
    // A different app key only draws a warning; the sheet is shown anyway.
    if (!appKey.isEmpty() && !m_registration.appKey.isEmpty() && appKey != m_registration.appKey)
        qCWarning(lcShare) << "the sheet's app key differs from the registered one";
    // One sheet at a time: the earlier one is cancelled before the new one is made.
    if (ShareSheet *earlier = currentSheet())
        earlier->cancel();
    // With no controller, the sheet sits over the program's main window.
    QWidget *over = controller ? controller : PhoneApp::instance().window();
    auto *sheet = new ShareSheet(over, shareText, shareImage, usable, delegate);
    // The QPointer nulls itself when the sheet is destroyed, so currentSheet then returns null.
    m_sheet = sheet;
    // In front of the program's window, which takes no input meanwhile but
    // can still be closed (the program's quit then waits for a share being
    // made).
    WindowInFront::show(sheet);
    return sheet;
}

ShareSheet *ShareKit::currentSheet() const
{
    // The cast holds because m_sheet is only ever assigned a ShareSheet.
    return static_cast<ShareSheet *>(m_sheet.data());
}

void ShareKit::shareTo(const QString &platform, const QString &shareText, const QPixmap &shareImage,
                       std::function<void(const ShareResponse &)> done)
{
    // Both the line and a picture's file name carry the clock's time.
    const QString when = Clock::now().toString(Qt::ISODateWithMs);
    QJsonObject entry{
        {QStringLiteral("time"), when}, {QStringLiteral("platform"), platform}, {QStringLiteral("text"), shareText}};
    // Told on the main thread, as the sheet reports it.
    auto report = [platform, done = std::move(done)](const ShareResponse &response) {
        MainThread::post([done, response] {
            if (done)
                done(response);
        });
    };
    // Every failure reaches done as a Failed response carrying a message.
    auto failed = [report](const QString &message) {
        ShareResponse response;
        response.responseCode = ShareResponse::Failed;
        response.message = message;
        report(response);
    };
    // The line goes to the outbox once its picture is on the disk beside it;
    // the share succeeds once the line is there too. A line the outbox did
    // not take is not there, and its picture goes too.
    const QString outbox = outboxFile();
    // Whatever the outcome, the caller hears exactly one response through report.
    auto appendLine = [outbox, platform, failed, report](const QJsonObject &line, const QString &picture) {
        JsonLines::append(outbox, line, [platform, line, picture, failed, report](bool written, const QString &error) {
            if (!written) {
                qCWarning(lcShare).noquote() << "the sharing outbox cannot be written:" << error;
                // Removing the picture through the writer queue keeps the outbox from keeping a
                // picture without its line.
                if (!picture.isEmpty())
                    DiskWriter::queue(QString(), [picture](QString *why) { return removeFileDurably(picture, why); });
                failed(QStringLiteral("the sharing outbox could not be written"));
                return;
            }
            qCInfo(lcShare) << "shared to" << platform;
            ShareResponse response;
            response.responseCode = ShareResponse::Success;
            // data maps the platform to the line as written, including "image" when there is a
            // picture.
            response.data.insert(platform, line.toVariantMap());
            report(response);
        });
    };
    // With no picture, only the line is written.
    if (shareImage.isNull()) {
        appendLine(entry, QString());
        return;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The picture is encoded as PNG in memory before the writer thread gets it.
    shareImage.save(&buffer, "PNG");
    // The file lies beside the outbox; the line holds only its file name, relative to the outbox's
    // folder.
    const QString file = QFileInfo(outbox).absolutePath() + QStringLiteral("/share-")
        + Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + u'-' + platform + QStringLiteral(".png");
    entry.insert(QStringLiteral("image"), QFileInfo(file).fileName());
    // The line is written only after the picture has been written; a failed picture write stops
    // the share there.
    DiskWriter::write(file, png, [entry, file, failed, appendLine](bool written, const QString &error) {
        if (!written) {
            qCWarning(lcShare).noquote() << "the shared picture cannot be kept:" << error;
            failed(QStringLiteral("the picture could not be kept"));
            return;
        }
        appendLine(entry, file);
    });
}

QString ShareKit::outboxFile()
{
    return Sandbox::dataDir() + QStringLiteral("/Library/Sharing/outbox.jsonl");
}

void ShareKit::reset()
{
    // The registration and the received URLs are forgotten. The open sheet is destroyed, which
    // also nulls m_sheet.
    m_registration = Registration{};
    m_handled.clear();
    m_becameActive = 0;
    if (m_sheet)
        delete m_sheet;
}

} // namespace tide
