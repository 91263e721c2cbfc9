#pragma once
// The description of a package or promotion: an HTML text from the portal,
// shown in a web view on a clear background against the base address of the
// setting "packages/descriptionBase". Pictures and style sheets come from
// the web like a page's; local files and the program's own resources are
// never read (see DescriptionWebView, the engine behind it).
#include <QPointer>
#include <QUrl>
#include <QWidget>

class DescriptionWebView;

class PackageNoteView : public QWidget
{
    Q_OBJECT
public:
    explicit PackageNoteView(QWidget *parent = nullptr);
    ~PackageNoteView() override;

    // Shows the HTML text against the base address.
    void loadHTMLString(const QString &html, const QUrl &baseURL);
    // The base address the descriptions are shown against.
    static QUrl descriptionBaseURL();

    // The HTML text and base address last handed over.
    QString html() const { return m_html; }
    QUrl baseURL() const { return m_baseURL; }
    // Whether the text handed over is still being laid out and its
    // pictures fetched.
    bool isLoading() const { return m_loading; }

signals:
    void loadFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<DescriptionWebView> m_engine;
    QString m_html;
    QUrl m_baseURL;
    bool m_loading = false;
};
