#include "packages/PackageNoteView.h"

#include "platform/Fonts.h"
#include "platform/Settings.h"
#include "platform/View.h"

#include <QScroller>
#include <QTextDocument>

PackageNoteView::PackageNoteView(QWidget *parent)
    : QTextBrowser(parent)
{
    setFrameShape(QFrame::NoFrame);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDefaultFont(tide::Fonts::system(14));
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
}

QUrl PackageNoteView::descriptionBaseURL()
{
    return QUrl(tide::Settings::instance().value(QStringLiteral("packages/descriptionBase")));
}

void PackageNoteView::loadHTMLString(const QString &html, const QUrl &baseURL)
{
    document()->setBaseUrl(baseURL);
    setHtml(html);
}

QVariant PackageNoteView::loadResource(int, const QUrl &)
{
    return QVariant();
}
