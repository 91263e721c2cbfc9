#pragma once
// The description of a package or promotion: an HTML text from the portal,
// shown read-only on a clear background and scrolled by the finger. The page
// draws only what the text itself holds: it loads nothing (no pictures, no
// style sheets, no local files) and follows no links.
#include <QTextBrowser>
#include <QUrl>

class PackageNoteView : public QTextBrowser
{
    Q_OBJECT
public:
    explicit PackageNoteView(QWidget *parent = nullptr);

    // Shows the HTML text against the base address (a setting).
    void loadHTMLString(const QString &html, const QUrl &baseURL);
    // The base address the descriptions are shown against.
    static QUrl descriptionBaseURL();

    // Every resource the text asks for: nothing.
    QVariant loadResource(int type, const QUrl &name) override;
};
