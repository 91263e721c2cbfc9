#pragma once
// The social-sharing kit. It is registered with the program's app key and the
// platforms' identifiers, takes back the URLs the platforms open the program
// with, is told when the program becomes active, and shows the share sheet.
//
// A platform counts as usable when its program is installed (the setting
// "kits/installed", see SystemBrowser); none is by default. Sharing to a
// platform on this machine hands the text and picture to the sharing outbox
// in the data folder (one JSON line each, the picture saved beside it) and
// reports success; nothing leaves the machine.
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <functional>

class QWidget;

namespace tide {

class ShareSheet;

struct ShareResponse
{
    static constexpr int Success = 200;
    static constexpr int Cancel = 5010;
    static constexpr int Failed = 510;

    int responseCode = Cancel;
    // Keyed by the platform name shared to (empty when nothing was shared).
    QVariantMap data;
    QString message;
};

class ShareKitDelegate
{
public:
    virtual ~ShareKitDelegate() = default;
    // The end of a share started from the sheet, after the sheet has closed.
    virtual void didFinishShareInViewController(const ShareResponse &) {}
};

class ShareKit : public QObject
{
    Q_OBJECT
public:
    static ShareKit &instance();

    // Platform names in the sheet's order and the buttons' titles.
    static QStringList platformOrder(); // sina, wxsession, wxtimeline, wxfavorite, qq, qzone
    static QString platformTitle(const QString &name);

    // Registration, as the program does it at start-up.
    void setAppKey(const QString &appKey);
    void setSinaSSOWithRedirectURL(const QString &redirectURL);
    void setWXAppId(const QString &appId, const QString &url);
    void setQQWithAppId(const QString &appId, const QString &appKey, const QString &url);
    void setSupportWebView(bool support);  // QQ login in a web page
    void setSupportQzoneSSO(bool support);
    // All of the above in that order, from the settings ("kits/appKey",
    // "kits/wechatAppId", "kits/qqAppId", "kits/qqAppKey"), with the given
    // redirect address, web-view login and Qzone sign-on on.
    void registerFromSettings(const QString &redirectURL);

    struct Registration
    {
        QString appKey;
        QString sinaRedirectURL;
        QString wxAppId, wxURL;
        QString qqAppId, qqAppKey, qqURL;
        bool supportWebView = false;
        bool supportQzoneSSO = false;
        QStringList calls; // the registration calls in the order made
    };
    Registration registration() const { return m_registration; }

    // A URL the program was opened with: true when it is addressed to one of
    // the registered platforms' schemes ("wx<id>", "tencent<id>", "QQ<hex id>",
    // "wb<appKey>", "sinaweibosso.<appKey>"), which the kit takes.
    bool handleOpenURL(const QUrl &url, QObject *wxApiDelegate = nullptr);
    QList<QUrl> handledURLs() const { return m_handled; }

    // The program became active.
    void applicationDidBecomeActive();
    int becameActiveCount() const { return m_becameActive; }

    // The QQ platform's kit: whether QQ is installed.
    static bool isQQInstalled();

    // Shows the share sheet in front of the controller's window
    // (WindowInFront) with the usable platforms among the names given (in
    // the kit's order). The sheet is not modal to the event loop: the result
    // comes to the delegate later. The delegate is called only while the
    // controller exists. Null when no named platform is usable.
    ShareSheet *presentSnsIconSheetView(QWidget *controller, const QString &appKey, const QString &shareText,
                                        const QPixmap &shareImage, const QStringList &shareToSnsNames,
                                        ShareKitDelegate *delegate);
    // The sheet showing now, if any.
    ShareSheet *currentSheet() const;

    // Hands a share to the outbox (its picture first, then its line, by the
    // writer thread) and returns at once; done hears on the main thread the
    // response the sheet reports: success once both are on the disk.
    void shareTo(const QString &platform, const QString &shareText, const QPixmap &shareImage,
                 std::function<void(const ShareResponse &)> done);
    static QString outboxFile();

    // Tests: forgets registration, hand-backs and the open sheet.
    void reset();

private:
    ShareKit() = default;

    Registration m_registration;
    QList<QUrl> m_handled;
    int m_becameActive = 0;
    QPointer<QWidget> m_sheet; // a ShareSheet
};

} // namespace tide
