#pragma once
// The user agreement, the program's own page "yunze_agreement.html", shown
// in a local page view under the navigation bar. Pushed by the login screen;
// the back button pops it at once, a rightward swipe pops it animated.
#include "platform/ui/ViewController.h"

#include <QPointer>
#include <QTextBrowser>

class AgreementVC : public tide::ViewController
{
    Q_OBJECT
public:
    explicit AgreementVC(QObject *parent = nullptr);

    // Where the agreement page lies among the program's resources.
    static QString agreementPath();

    QWidget *backGroundView() const { return m_backGroundView; }
    QTextBrowser *webView() const { return m_webView; }

    void showAgreementWebView();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    QPointer<QWidget> m_backGroundView;
    QPointer<QTextBrowser> m_webView;
};
